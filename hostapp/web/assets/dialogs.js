// The dialogs of the host's dialog framework, drawn from the one description
// the framework gives of every open dialog (state.dialogs, outermost first)
// and driven by its one set of user actions (POST /api/dialog). Controls sit
// where their dialog-unit rectangles put them. File choosers never send a
// path: opening uploads the chosen file, saving sends a bare name and the
// saved file comes back as a download.
'use strict';

// Dialog units of the dialogs' 8-point font at 96 dpi (a quarter of the
// average character width, an eighth of the character height).
const DLU_X = 1.5;
const DLU_Y = 1.625;

const dialogViews = new Map();   // depth -> { key, el }
let dialogQueue = Promise.resolve();
const downloadsSeen = new Set();
let downloadsPrimed = false;

const plain = (text) => String(text).replace(/&(.)/g, '$1');
const el = (tag, className, text) => {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
};
function place(e, rect, minHeight) {
  e.style.left = rect[0] * DLU_X + 'px';
  e.style.top = rect[1] * DLU_Y + 'px';
  e.style.width = rect[2] * DLU_X + 'px';
  e.style.height = Math.max(rect[3] * DLU_Y, minHeight || 0) + 'px';
}

function topDialog() {
  const list = (state && state.dialogs) || [];
  return list.length ? list[list.length - 1] : null;
}

// Sends one request for the dialog in front, after the ones before it.
function dialogRequest(send) {
  dialogQueue = dialogQueue.then(async () => {
    const front = topDialog();
    if (!front) return;
    try {
      await readReply(await send(front.depth));
      showMessage('');
    } catch (e) { /* shown */ }
  });
  return dialogQueue;
}

function dialogAct(action) {
  return dialogRequest((depth) => fetch('/api/dialog', {
    method: 'POST', body: new URLSearchParams({ depth, action: JSON.stringify(action) }),
  }));
}

// Typed text goes to the host before any other action on the dialog.
function flushTyping(root) {
  for (const input of root.querySelectorAll('[data-typed]')) {
    const text = input.value.replace(/\r?\n/g, '\r\n');
    if (text !== input.dataset.sent) {
      input.dataset.sent = text;
      dialogAct({ action: 'set', id: Number(input.dataset.id), text });
    }
  }
}

function act2(root, action) {
  flushTyping(root);
  return dialogAct(action);
}

// ---- Controls -------------------------------------------------------------------

function typedInput(c, root, multiline) {
  const input = el(multiline ? 'textarea' : 'input');
  if (!multiline) input.type = 'text';
  input.value = multiline ? c.text.replace(/\r\n/g, '\n') : c.text;
  input.dataset.typed = '1';
  input.dataset.sent = c.text;
  input.addEventListener('change', () => flushTyping(root));
  return input;
}

function comboBox(c, root) {
  const box = el('span', 'ctl-combo');
  const input = typedInput(c, root, false);
  input.dataset.id = c.id;
  const list = el('datalist');
  list.id = `dl-${c.id}-${Math.random().toString(36).slice(2)}`;
  list.append(...c.items.map((it) => Object.assign(el('option'), { value: it.text })));
  input.setAttribute('list', list.id);
  box.append(input, list);
  return box;
}

function dropList(c, root) {
  const select = el('select');
  if (c.selection < 0) select.append(Object.assign(el('option', '', ''), { value: '', selected: true, disabled: true }));
  c.items.forEach((it, i) => {
    const o = el('option', '', it.text);
    o.value = String(i);
    o.selected = i === c.selection;
    select.append(o);
  });
  select.addEventListener('change', () => {
    const item = c.items[Number(select.value)];
    if (item) act2(root, { action: 'choose', id: c.id, item: item.text });
  });
  if (c.kind !== 'colour-list') return select;
  const box = el('span', 'ctl-colour');
  const swatch = el('span', 'swatch');
  const shown = c.selection >= 0 ? c.items[c.selection] : null;
  swatch.style.background = shown ? shown.swatch : 'transparent';
  box.append(swatch, select);
  return box;
}

// Rows select by click (Ctrl adds, Shift extends); a double click or F2
// edits the label in place where the list allows it.
function listView(c, root) {
  const box = el('div', 'ctl-list');
  box.tabIndex = 0;
  if (c.columns && c.columns.length) {
    const head = el('div', 'list-head');
    head.append(...c.columns.map((t) => el('span', '', t)));
    box.append(head);
  }
  const selected = () => c.items.map((it, i) => (it.selected ? i : -1)).filter((i) => i >= 0);
  let anchor = selected()[0] ?? 0;
  const choose = (rows) => act2(root, { action: 'choose', id: c.id, items: rows.map((i) => c.items[i].text) });
  const edit = (i, row) => {
    if (!c.editLabels || !c.enabled) return;
    const input = Object.assign(el('input', 'list-edit'), { type: 'text', value: c.items[i].text });
    row.replaceChildren(input);
    input.focus({ preventScroll: true });
    input.select();
    let done = false;
    const finish = (keep) => {
      if (done) return;
      done = true;
      if (keep && input.value !== c.items[i].text) act2(root, { action: 'edit-item', id: c.id, row: i, text: input.value });
      else row.textContent = c.items[i].text;
    };
    input.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Enter') finish(true);
      else if (e.key === 'Escape') finish(false);
    });
    input.addEventListener('blur', () => finish(true));
  };
  c.items.forEach((it, i) => {
    const row = el('div', 'list-row' + (it.selected ? ' selected' : ''), it.text);
    row.dataset.row = i;
    row.addEventListener('click', (e) => {
      if (!c.enabled || e.target.tagName === 'INPUT') return;
      let rows = [i];
      if (e.ctrlKey || e.metaKey) rows = selected().includes(i) ? selected().filter((r) => r !== i) : [...selected(), i];
      else if (e.shiftKey) rows = Array.from({ length: Math.abs(i - anchor) + 1 }, (_, k) => Math.min(i, anchor) + k);
      if (!e.shiftKey) anchor = i;
      choose(rows.sort((a, b) => a - b));
    });
    row.addEventListener('dblclick', () => edit(i, row));
    box.append(row);
  });
  box.addEventListener('keydown', (e) => {
    const first = selected()[0];
    if (e.key === 'F2' && first !== undefined) edit(first, box.querySelector(`.list-row[data-row="${first}"]`));
  });
  return box;
}

function control(c, root) {
  let e;
  const text = plain(c.text);
  switch (c.kind) {
    case 'text':
    case 'centred-text':
      e = el('div', 'ctl-text' + (c.kind === 'centred-text' ? ' centred' : '') + (c.rect[3] <= 10 ? ' one-line' : ''), text);
      break;
    case 'icon':
      e = el('div', 'ctl-icon');
      e.append(el('span', '', 'i'));
      break;
    case 'group-box':
      e = el('fieldset', 'ctl-group');
      e.append(el('legend', '', text));
      break;
    case 'button':
    case 'default-button':
      e = el('button', 'ctl-button' + (c.kind === 'default-button' ? ' default' : ''), text);
      e.addEventListener('click', () => act2(root, { action: 'click', id: c.id }));
      break;
    case 'check-box':
    case 'radio-button': {
      e = el('label', 'ctl-check');
      const input = el('input');
      input.type = c.kind === 'check-box' ? 'checkbox' : 'radio';
      input.checked = !!c.checked;
      input.addEventListener('click', (ev) => {
        ev.preventDefault();   // the host says what is checked
        if (c.kind === 'check-box') act2(root, { action: 'check', id: c.id, on: !c.checked });
        else act2(root, { action: 'click', id: c.id });
      });
      e.append(input, document.createTextNode(text));
      break;
    }
    case 'edit':
      e = typedInput(c, root, c.multiline);
      e.className = 'ctl-edit';
      break;
    case 'combo-box':
      e = comboBox(c, root);
      break;
    case 'drop-list':
    case 'colour-list':
      e = dropList(c, root);
      break;
    case 'list-view':
      e = listView(c, root);
      break;
    case 'track-bar':
      e = el('input', 'ctl-track');
      Object.assign(e, { type: 'range', min: c.min, max: c.max, value: c.position });
      e.addEventListener('change', () => act2(root, { action: 'slide', id: c.id, value: Number(e.value) }));
      break;
    default:
      e = el('div', 'ctl-text', text);
  }
  const oneLine = ['combo-box', 'drop-list', 'colour-list'].includes(c.kind);
  place(e, oneLine ? [c.rect[0], c.rect[1], c.rect[2], 12] : c.rect, c.kind === 'track-bar' ? 20 : 0);
  e.classList.add('ctl');
  e.dataset.id = c.id;
  e.dataset.kind = c.kind;
  if (!c.visible) e.hidden = true;
  for (const input of e.matches('input, select, textarea, button') ? [e] : e.querySelectorAll('input, select, textarea, button'))
    input.disabled = !c.enabled;
  if (!c.enabled) e.classList.add('disabled');
  if (c.bold) e.style.fontWeight = '600';
  return e;
}

// ---- Dialogs, sheets and common dialogs ---------------------------------------

function frame(d) {
  const win = el('div', 'dlg');
  win.setAttribute('role', 'dialog');
  win.setAttribute('aria-modal', 'true');
  win.dataset.kind = d.kind;
  win.dataset.depth = d.depth;
  if (d.template) win.dataset.template = d.template;
  const caption = el('div', 'dlg-caption', d.caption);
  caption.id = `dlg-caption-${d.depth}`;
  win.setAttribute('aria-labelledby', caption.id);
  const close = el('button', 'dlg-close', '×');
  close.title = 'Cancel';
  close.setAttribute('aria-label', 'Cancel');
  close.addEventListener('click', () => dialogAct({ action: 'cancel' }));
  caption.append(close);
  win.append(caption);
  return win;
}

function dialogBody(d, win) {
  const body = el('div', 'dlg-body');
  body.style.width = d.size.width * DLU_X + 'px';
  body.style.height = d.size.height * DLU_Y + 'px';
  body.append(...d.controls.map((c) => control(c, win)));
  nameFields(body, d.controls);
  return body;
}

// A field that carries no text of its own is named, as on the desktop, by
// the text beside it: the nearest label to its left on its row, and the
// heading above it in its column when there is one.
function nameFields(body, controls) {
  const labels = controls.filter((c) => (c.kind === 'text' || c.kind === 'centred-text') && plain(c.text).trim());
  const middle = (r) => r[1] + r[3] / 2;
  const words = (c) => plain(c.text).trim().replace(/:$/, '');
  for (const c of controls) {
    if (!['edit', 'combo-box', 'drop-list', 'colour-list', 'list-view', 'track-bar'].includes(c.kind)) continue;
    const field = body.querySelector(`[data-id="${c.id}"]`);
    const target = field && (field.matches('input, select, textarea, .ctl-list') ? field : field.querySelector('input, select, textarea'));
    if (!target) continue;
    const left = labels.filter((l) => l.rect[0] + l.rect[2] <= c.rect[0] + 2 && Math.abs(middle(l.rect) - middle(c.rect)) <= c.rect[3])
      .sort((a, b) => b.rect[0] - a.rect[0]);
    const above = labels.filter((l) => l.rect[1] + l.rect[3] <= c.rect[1] + 1 && l.rect[0] < c.rect[0] + c.rect[2] && l.rect[0] + l.rect[2] > c.rect[0])
      .sort((a, b) => b.rect[1] - a.rect[1]);
    // The label on the left comes first, unless it only says what the field before it counts in.
    const row = left.find((l) => !/^\(.*\)$/.test(words(l))) || left[0];
    const name = [row && words(row), above[0] && above[0] !== row && words(above[0])].filter(Boolean).join(', ');
    if (name) target.setAttribute('aria-label', name);
  }
}

function sheet(d, win) {
  const tabs = el('div', 'dlg-tabs');
  tabs.setAttribute('role', 'tablist');
  tabs.append(...d.pages.map((p) => {
    const t = el('button', 'dlg-tab' + (p === d.page ? ' active' : ''), plain(p));
    t.setAttribute('role', 'tab');
    t.setAttribute('aria-selected', p === d.page ? 'true' : 'false');
    t.dataset.page = p;
    t.addEventListener('click', () => p !== d.page && act2(win, { action: 'tab', page: p }));
    return t;
  }));
  const buttons = el('div', 'dlg-buttons');
  buttons.append(...d.buttons.map((b) => {
    const e = el('button', 'sheet-button', plain(b.text));
    e.dataset.id = b.id;
    e.disabled = !b.enabled;
    e.addEventListener('click', () => act2(win, { action: 'click', id: b.id }));
    return e;
  }));
  win.append(tabs, dialogBody(d, win), buttons);
}

function colourChooser(d, win) {
  const body = el('div', 'dlg-common');
  const input = Object.assign(el('input', 'colour-input'), { type: 'color', value: '#' + d.colour });
  const buttons = el('div', 'dlg-buttons');
  const ok = el('button', 'default', 'OK');
  ok.addEventListener('click', () => dialogAct({ action: 'colour', rgb: input.value.slice(1) }));
  const cancel = el('button', '', 'Cancel');
  cancel.addEventListener('click', () => dialogAct({ action: 'cancel' }));
  buttons.append(ok, cancel);
  body.append(el('label', '', 'Colour: '), input);
  win.append(body, buttons);
}

const filterText = (d) => d.file.filters.map((f) => f.name).join('; ');

function fileOpenChooser(d, win) {
  const body = el('div', 'dlg-common');
  const input = Object.assign(el('input', 'file-input'), { type: 'file' });
  input.accept = d.file.filters.flatMap((f) => f.pattern.split(';')).filter((p) => p !== '*.*' && p.startsWith('*.'))
    .map((p) => p.slice(1)).join(',');
  body.append(el('p', '', 'Choose a file on this computer; a copy of it is sent to the host.'), input);
  if (d.file.filters.length) body.append(el('p', 'hint', 'Types: ' + filterText(d)));
  const buttons = el('div', 'dlg-buttons');
  const open = el('button', 'default', 'Open');
  open.addEventListener('click', () => {
    const file = input.files[0];
    if (!file) return showMessage('Choose a file first', true);
    const form = new FormData();
    form.append('file', file);
    dialogRequest((depth) => fetch(`/api/dialog-file?depth=${depth}`, { method: 'POST', body: form }));
  });
  const cancel = el('button', '', 'Cancel');
  cancel.addEventListener('click', () => dialogAct({ action: 'cancel' }));
  buttons.append(open, cancel);
  win.append(body, buttons);
}

function fileSaveChooser(d, win) {
  const body = el('div', 'dlg-common');
  const input = Object.assign(el('input', 'file-name'), { type: 'text', value: d.file.name || '' });
  body.append(el('label', '', 'File name: '), input,
    el('p', 'hint', 'The file is written by the host and then downloaded by your browser.'));
  if (d.file.filters.length) body.append(el('p', 'hint', 'Types: ' + filterText(d)));
  const buttons = el('div', 'dlg-buttons');
  const save = el('button', 'default', 'Save');
  save.addEventListener('click', () => {
    if (!input.value.trim()) return showMessage('Type a file name first', true);
    dialogRequest((depth) => fetch('/api/dialog-save', {
      method: 'POST', body: new URLSearchParams({ depth, name: input.value.trim() }),
    }));
  });
  const cancel = el('button', '', 'Cancel');
  cancel.addEventListener('click', () => dialogAct({ action: 'cancel' }));
  buttons.append(save, cancel);
  win.append(body, buttons);
}

function buildDialog(d) {
  const win = frame(d);
  if (d.kind === 'sheet') sheet(d, win);
  else if (d.kind === 'colour') colourChooser(d, win);
  else if (d.kind === 'file-open') fileOpenChooser(d, win);
  else if (d.kind === 'file-save') fileSaveChooser(d, win);
  else win.append(dialogBody(d, win));
  return win;
}

function focusControl(win, id) {
  const target = win.querySelector(`.ctl[data-id="${id}"]`);
  if (!target) return;
  const input = target.matches('input, select, textarea, button, .ctl-list') ? target : target.querySelector('input, select, textarea, button');
  if (input && !input.disabled) input.focus({ preventScroll: true });
}

// Text typed but not sent yet goes over into the dialog drawn anew.
function keepTyping(from, to) {
  for (const input of from.querySelectorAll('[data-typed]')) {
    if (input.value.replace(/\r?\n/g, '\r\n') === input.dataset.sent) continue;
    const other = to.querySelector(`[data-typed][data-id="${input.dataset.id}"]`);
    if (other) other.value = input.value;
  }
}

// A dialog drawn anew between the press of a button and its release would
// lose the click: the element pressed is gone, and the new one never saw the
// press. That happens whenever the host's reply to what the press itself
// sent (the text typed into an edit, sent as the edit loses the focus)
// comes back while the button is held. So while a mouse button or a key is
// down over a dialog, the dialogs are not drawn anew; once it is released
// (after the click it makes has run) they catch up with the latest state.
const pressesInDialogs = new Set();   // 'pointer', 'key'

function holdDialogs(e) {
  if (e.target instanceof Node && $('dialogs').contains(e.target)) pressesInDialogs.add(e.type === 'keydown' ? 'key' : 'pointer');
}

function releaseDialogs(...kinds) {
  let released = false;
  for (const kind of kinds) released = pressesInDialogs.delete(kind) || released;
  if (!released || pressesInDialogs.size) return;
  setTimeout(() => {
    if (!pressesInDialogs.size && state) drawDialogs(state.dialogs);
  }, 0);
}

// Called once the page's scripts are all in: a press arriving while they
// load (a pen held down through a reload) finds nothing missing.
function initDialogHolds() {
  window.addEventListener('pointerdown', holdDialogs, true);
  window.addEventListener('keydown', holdDialogs, true);
  window.addEventListener('pointerup', () => releaseDialogs('pointer'), true);
  window.addEventListener('pointercancel', () => releaseDialogs('pointer'), true);
  // A release the page never saw (over a drop list's pop-up, outside the
  // window): the pointer moves on with no button down.
  window.addEventListener('pointermove', (e) => { if (e.buttons === 0) releaseDialogs('pointer'); }, true);
  window.addEventListener('keyup', () => releaseDialogs('key'), true);
  // Only the window's own blur (an element losing the focus is part of a press).
  window.addEventListener('blur', (e) => { if (e.target === window) releaseDialogs('pointer', 'key'); }, true);
}

function drawDialogs(list) {
  if (pressesInDialogs.size) return;   // drawn on release
  list = list || [];
  const layer = $('dialogs');
  layer.hidden = list.length === 0;
  const depths = new Set(list.map((d) => d.depth));
  for (const [depth, v] of dialogViews) {
    if (!depths.has(depth)) {
      v.el.remove();
      dialogViews.delete(depth);
    }
  }
  for (const d of list) {
    const key = JSON.stringify(d);
    const old = dialogViews.get(d.depth);
    if (old && old.key === key) continue;
    // Where the user is typing stays as it is when the dialog is drawn anew.
    const active = old && old.el.contains(document.activeElement) ? document.activeElement.closest('.ctl') : null;
    const win = buildDialog(d);
    if (old) keepTyping(old.el, win);
    if (old) old.el.replaceWith(win);
    else layer.append(win);
    win.style.zIndex = String(d.depth);
    win.style.marginLeft = win.style.marginTop = (d.depth - 1) * 24 + 'px';
    dialogViews.set(d.depth, { key, el: win });
    if (active) focusControl(win, active.dataset.id);
    else if (!old && d.focus) focusControl(win, d.focus);
  }
  document.body.dataset.dialogs = String(list.length);
}

function offerDownloads(list) {
  for (const f of list || []) {
    if (downloadsSeen.has(f.id)) continue;
    downloadsSeen.add(f.id);
    if (!downloadsPrimed) continue;   // offered before this page was opened
    const a = el('a');
    a.href = `/api/saved?id=${f.id}`;
    a.download = f.name;
    document.body.append(a);
    a.click();
    a.remove();
    showMessage(`${f.name} saved (downloaded).`);
  }
  downloadsPrimed = true;
}

document.addEventListener('keydown', (e) => {
  const front = topDialog();
  if (!front || (state && state.modal)) return;
  const win = dialogViews.get(front.depth)?.el;
  if (!win) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    dialogAct({ action: 'cancel' });
  } else if (e.key === 'Enter' && !(e.target instanceof HTMLTextAreaElement) && !(e.target instanceof HTMLButtonElement)) {
    e.preventDefault();
    const def = win.querySelector('.ctl-button.default:not(:disabled), .dlg-buttons .default');
    if (def) def.click();
    else act2(win, { action: 'ok' });
  }
});
