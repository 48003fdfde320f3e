// Keyboard shortcuts. The page's own (documents, pages, zoom, find) act here;
// the pens, the eraser and the highlighters are the plug-in's buttons,
// pressed by name as a click would press them. `?` lists them all.
'use strict';

// The plug-in's buttons the number keys and letters press.
const penKeys = {
  1: 'TOVR:VellumixBlackInk',
  2: 'TOVR:VellumixRedInk',
  3: 'TOVR:VellumixBlueInk',
  4: 'TOVR:VellumixGreenInk',
  5: 'TOVR:VellumixWhiteInk',
  e: 'TOVR:VellumixEraser',
};
// H picks the yellow highlighter, and the next one when a highlighter is in hand.
const highlighterKeys = ['TOVR:VellumixYellowInk', 'TOVR:VellumixLimeInk', 'TOVR:VellumixMagentaInk',
  'TOVR:VellumixCyanInk', 'TOVR:VellumixWhiteHigh'];

const shortcutList = [
  ['Ctrl+S', 'Save'],
  ['Ctrl+O', 'Open a PDF file'],
  ['Ctrl+F', 'Find text (Enter: next, Shift+Enter: previous)'],
  ['+ / −', 'Zoom in / out'],
  ['0', 'Fit the page\'s width'],
  ['Ctrl+0', 'Fit the whole page'],
  ['Ctrl+wheel, pinch', 'Zoom around the pointer'],
  ['One finger', 'Draws until a pen is used, then scrolls ("Draw with finger" in the menu)'],
  ['Page Up / Page Down', 'A screen up / down'],
  ['Home / End', 'First / last page'],
  ['1 – 5', 'Black, red, blue, green, white pen'],
  ['E', 'Eraser'],
  ['H', 'Highlighter (again: the next colour)'],
  ['Esc', 'Back to the Select tool; close what is open'],
  ['?', 'This list'],
];

function pressByName(name) {
  const button = document.querySelector(`button.tb[data-name="${CSS.escape(name)}"]`);
  if (button && button.disabled) return;
  act('/api/press', { name });
}

function nextHighlighter() {
  const inHand = highlighterKeys.findIndex((n) => document.querySelector(`button.tb.marked[data-name="${CSS.escape(n)}"]`));
  return highlighterKeys[(inHand + 1) % highlighterKeys.length];
}

function showShortcuts(show) {
  $('keys-help').hidden = !show;
  if (show) {
    $('keys-table').replaceChildren(...shortcutList.map(([keys, what]) => {
      const row = document.createElement('tr');
      const k = document.createElement('th');
      k.scope = 'row';
      k.textContent = keys;
      row.append(k, Object.assign(document.createElement('td'), { textContent: what }));
      return row;
    }));
    $('keys-close').focus();
  }
}

// Keys typed into a field or a dialog belong there.
function typingTarget(target) {
  return target && target.closest && (target.closest('input, textarea, select, [contenteditable]') ||
    target.closest('#dialogs, #modal, #keys-help'));
}

function onKey(e) {
  if (!state || state.modal || (state.dialogs && state.dialogs.length)) return;
  if (!$('keys-help').hidden) {
    if (e.key === 'Escape' || e.key === '?') {
      e.preventDefault();
      showShortcuts(false);
    }
    return;
  }
  const ctrl = e.ctrlKey || e.metaKey;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  // With Ctrl: the page's commands (also from a field).
  if (ctrl && !e.altKey) {
    const commands = {
      s: save, o: openFile, f: openFind,
      '=': () => zoomStep(1), '+': () => zoomStep(1), '-': () => zoomStep(-1), 0: () => fit('page'),
    };
    if (commands[key]) {
      e.preventDefault();
      commands[key]();
    }
    return;
  }
  if (e.altKey) return;
  if (key === 'Escape') {
    if (document.querySelector('.popup:not([hidden])')) closePopups();
    else if (findOpen()) closeFind();
    else if (document.body.classList.contains('collapsed')) setCollapsed(false);
    else act('/api/tool', { type: 'Hand' });
    return;
  }
  if (typingTarget(e.target)) return;
  const view = state.model.view;
  const plain = {
    '+': () => zoomStep(1), '=': () => zoomStep(1), '-': () => zoomStep(-1), 0: () => fit('width'),
    '?': () => showShortcuts(true),
    h: () => pressByName(nextHighlighter()),
    PageDown: () => scrollScreen(1), PageUp: () => scrollScreen(-1),
    Home: () => scrollToEnd(false), End: () => scrollToEnd(true),
  };
  if (penKeys[key]) plain[key] = () => pressByName(penKeys[key]);
  // Space scrolls as Page Down does, when the pages do not have the focus.
  if (key === ' ' && e.target !== $('viewport')) plain[' '] = () => scrollScreen(e.shiftKey ? -1 : 1);
  if (!plain[key] || (!view && key !== '?')) return;
  e.preventDefault();
  plain[key]();
}

function initKeys() {
  document.addEventListener('keydown', onKey);
  $('keys-button').addEventListener('click', () => showShortcuts(true));
  $('keys-close').addEventListener('click', () => showShortcuts(false));
  $('keys-help').addEventListener('click', (e) => {
    if (e.target === $('keys-help')) showShortcuts(false);
  });
}
