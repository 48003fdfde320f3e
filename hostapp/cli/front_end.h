// What every command of the command-line front end shares: the presenters
// that print alerts and message boxes and answer them from the queued
// answers of a script, and what it remembers of saved work.
#pragma once

#include <string>

#include "platform/ui/json.h"
#include "sdk/pdtypes.h"

namespace cli {

enum class Answer { Yes, No, Ok, Cancel };

// Installs the alert and message-box presenters: each alert or box is
// printed to standard output with the answer it got
//   alert: <text>
//   confirm: <text> -> yes|no
//   message box [<caption>]: <text> -> ok|cancel|yes|no
// and answered by the oldest queued answer when that fits it: a note takes
// only "ok", a confirmation any answer (ok is yes, cancel is no), a box an
// answer it has a button for. An answer that does not fit stays queued. A
// confirmation without an answer is answered no; a box gets its cautious
// answer (OK, No or Cancel).
void InstallPresenters();
void QueueAnswer(Answer answer);
// Answers queued but never used (the script is told at its end).
int UnusedAnswers();
void ClearAnswers();

// Whether a document holds changes that no save has written, to its own
// file or to a copy (a script that saved a copy has kept its work).
void NoteSaved(PDDoc doc);
bool HasUnsavedWork(PDDoc doc);
void ForgetDocument(PDDoc doc);

}  // namespace cli
