// The bar along the top: the host's menus (in the menu panel), its tools, and
// the plug-in's toolbars as icon buttons made of the plug-in's own bitmaps,
// named by their tooltips, in one row. A toolbar that does not fit folds its
// last buttons, or all of them, into a drop-down; the page's own controls
// that do not fit stay reachable from the menu panel. Labels show only when
// everything fits with them. The bar can be hidden to give the page the
// whole window.
'use strict';

let uiKey = '';          // the user interface as last drawn (JSON)

function bitmap(n) {
  const img = document.createElement('img');
  img.src = `/api/bitmap?id=${n}`;
  img.alt = '';
  img.draggable = false;
  return img;
}

// ---- Pop-ups --------------------------------------------------------------------

function popupButton(panel) {
  return panel.parentElement.querySelector(':scope > button');
}

function setPopup(panel, open) {
  panel.hidden = !open;
  const button = popupButton(panel);
  if (button) button.setAttribute('aria-expanded', String(open));
  if (open) placePopup(panel);
}

// Opens a pop-up below its button, kept inside the window (the bar clips
// what overflows it, so pop-ups are placed on the window itself).
function placePopup(panel) {
  const button = popupButton(panel);
  const b = button.getBoundingClientRect();
  panel.style.top = `${Math.round(b.bottom + 2)}px`;
  panel.style.left = '0px';
  const width = panel.offsetWidth;
  panel.style.left = `${Math.round(Math.max(4, Math.min(b.left, innerWidth - width - 4)))}px`;
}

function closePopups(except) {
  for (const panel of document.querySelectorAll('.popup:not([hidden])'))
    if (!except || !panel.contains(except)) setPopup(panel, false);
}

function togglePopup(panel) {
  const open = panel.hidden;
  closePopups(panel);
  setPopup(panel, open);
  if (open) {
    const first = panel.querySelector('button:not(:disabled), select, input, summary');
    if (first && document.activeElement && document.activeElement.matches(':focus-visible')) first.focus();
  }
}

function popupHost(button, panel) {
  const host = document.createElement('div');
  host.className = 'popup-host';
  button.setAttribute('aria-haspopup', 'true');
  button.setAttribute('aria-expanded', 'false');
  panel.classList.add('popup');
  panel.hidden = true;
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    togglePopup(panel);
  });
  host.append(button, panel);
  return host;
}

document.addEventListener('click', (e) => {
  if (!e.target.closest || !e.target.closest('.popup')) closePopups();
});

// ---- Menus ----------------------------------------------------------------------

// The host's menus as groups of buttons in the menu panel; a submenu opens in place.
function menuItems(menu) {
  const box = document.createElement('div');
  box.className = 'menu-items';
  box.setAttribute('role', 'group');
  for (const item of menu.items) {
    if (item.label === '-') {
      box.append(Object.assign(document.createElement('hr'), { className: 'menu-sep' }));
      continue;
    }
    if (item.submenu) {
      const sub = document.createElement('details');
      sub.className = 'menu-sub';
      sub.dataset.name = item.name;
      const summary = document.createElement('summary');
      if (item.bitmap) summary.append(bitmap(item.bitmap));
      summary.append(document.createTextNode(item.label));
      sub.append(summary, menuItems(item.submenu));
      box.append(sub);
      continue;
    }
    const el = document.createElement('button');
    el.className = 'menu-item' + (item.marked ? ' marked' : '');
    el.dataset.name = item.name;
    el.disabled = !item.enabled;
    if (item.marked) el.setAttribute('aria-pressed', 'true');
    if (item.bitmap) el.append(bitmap(item.bitmap));
    el.append(document.createTextNode(item.label));
    el.addEventListener('click', (e) => {
      e.stopPropagation();
      closePopups();
      if (item.enabled) act('/api/press', { name: item.name });
    });
    box.append(el);
  }
  return box;
}

function drawMenus(menus) {
  const open = new Set([...document.querySelectorAll('#menus details[open]')].map((d) => d.dataset.name));
  $('menus').replaceChildren(...menus.map((menu) => {
    const el = document.createElement('details');
    el.className = 'menu';
    el.dataset.name = menu.name;
    el.open = open.has(menu.name);
    const title = Object.assign(document.createElement('summary'), { textContent: menu.title });
    el.append(title, menuItems(menu));
    return el;
  }));
  for (const d of document.querySelectorAll('#menus details')) if (open.has(d.dataset.name)) d.open = true;
}

// ---- Tool buttons ---------------------------------------------------------------

// The page's icons for the host's toolbar buttons, by button name.
const hostIcons = { Undo: 'undo', Redo: 'redo' };

function toolButton(b) {
  if (b.separator) return Object.assign(document.createElement('span'), { className: 'tb-sep' });
  const button = document.createElement('button');
  button.className = 'tb' + (b.marked ? ' marked' : '');
  button.dataset.name = b.name;
  const name = b.tooltip || b.label || b.name;
  button.title = name;
  button.setAttribute('aria-label', name);
  button.disabled = !b.enabled;
  button.setAttribute('aria-pressed', b.marked ? 'true' : 'false');
  if (b.bitmap) {
    button.append(bitmap(b.bitmap));
    button.dataset.bitmap = b.bitmap;
  } else if (hostIcons[b.name]) {
    // The host's own buttons (Undo, Redo) carry the page's icons.
    button.append(icon(hostIcons[b.name]));
  }
  const label = Object.assign(document.createElement('span'), { className: 'label', textContent: b.label || b.name });
  if (!b.bitmap && !hostIcons[b.name]) button.classList.add('text-only');
  button.append(label);
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    closePopups();
    act('/api/press', { name: b.name });
  });
  if (!b.flyout) return button;
  const fly = document.createElement('div');
  fly.className = 'flyout panel';
  fly.setAttribute('role', 'group');
  fly.setAttribute('aria-label', name);
  fly.append(...b.flyout.map(toolButton));
  const more = Object.assign(document.createElement('button'), { className: 'tb-more', title: `More: ${name}` });
  more.setAttribute('aria-label', `More: ${name}`);
  more.append(icon('more'));
  const host = popupHost(more, fly);
  const group = document.createElement('span');
  group.className = 'tb-group';
  group.append(button, host);
  return group;
}

// A plug-in toolbar: its buttons, and the drop-down that holds those that do not fit.
function toolbarElement(bar) {
  const el = document.createElement('div');
  el.className = 'toolbar';
  el.dataset.name = bar.name;
  el.classList.toggle('also-in-menus', !!bar.alsoInMenus);
  el.setAttribute('role', 'toolbar');
  el.setAttribute('aria-label', bar.title);
  const row = document.createElement('div');
  row.className = 'tb-row';
  row.append(...bar.buttons.map(toolButton));
  const fold = document.createElement('button');
  fold.className = 'tb tb-fold';
  fold.title = bar.title;
  fold.setAttribute('aria-label', `${bar.title}: more buttons`);
  const panel = document.createElement('div');
  panel.className = 'fold-panel panel';
  panel.setAttribute('role', 'group');
  panel.setAttribute('aria-label', bar.title);
  const host = popupHost(fold, panel);
  host.classList.add('fold-host');
  el.append(row, host);
  return el;
}

function drawTools(tools) {
  // The host's own tools (its default tool selects text).
  $('tools').replaceChildren(...tools.filter((t) => !t.type.includes(':')).map((t) => {
    const b = Object.assign(document.createElement('button'), { className: 'tb' + (t.active ? ' marked' : '') });
    const name = t.type === 'Hand' ? 'Select text (Esc)' : t.type;
    b.title = name;
    b.setAttribute('aria-label', t.type === 'Hand' ? 'Select text' : t.type);
    b.dataset.tool = t.type;
    b.setAttribute('aria-pressed', t.active ? 'true' : 'false');
    if (t.type === 'Hand') b.append(icon('select'));
    b.append(Object.assign(document.createElement('span'), { className: 'label', textContent: t.type === 'Hand' ? 'Select' : t.type }));
    b.addEventListener('click', () => act('/api/tool', { type: t.type }));
    return b;
  }));
}

function drawUi(ui) {
  const key = JSON.stringify(ui);
  if (key === uiKey) return;
  uiKey = key;
  drawMenus(ui.menus);
  drawTools(ui.tools);
  $('toolbars').replaceChildren(...ui.toolbars.filter((t) => !(t.position && t.position.hidden)).map(toolbarElement));
  fitBar();
}

// ---- Fitting the bar in one row ----------------------------------------------------

// The page's own controls that give way, in this order, when the plug-in's
// toolbars are folded whole and the row is still too long (each stays in the
// menu panel).
const givingWay = ['prev', 'next', 'zoomout', 'zoomin', 'collapse', 'thumbs-button', 'open', 'pageof', 'find-button', 'zoom'];

function overflowing(bar) {
  return bar.scrollWidth > bar.clientWidth + 1;
}

// The drop-down's face: the chosen button's bitmap (or the first one's) when
// the whole toolbar is folded, else an arrow.
function drawFold(toolbar) {
  const panel = toolbar.querySelector('.fold-panel');
  const fold = toolbar.querySelector('.tb-fold');
  const row = toolbar.querySelector('.tb-row');
  const folded = panel.children.length > 0;
  fold.parentElement.hidden = !folded;
  const whole = folded && row.children.length === 0;
  toolbar.classList.toggle('folded', whole);
  fold.replaceChildren();
  if (whole) {
    const chosen = panel.querySelector('button.tb.marked[data-bitmap]') || panel.querySelector('button.tb[data-bitmap]');
    if (chosen) fold.append(bitmap(Number(chosen.dataset.bitmap)));
    fold.classList.toggle('marked', !!panel.querySelector('button.tb.marked'));
  } else {
    fold.classList.remove('marked');
  }
  fold.append(icon('more'));
}

function fitBar() {
  const bar = $('bar');
  if (!bar || bar.clientWidth === 0) return;
  const toolbars = [...document.querySelectorAll('#toolbars .toolbar')];
  // Everything back in its row, the page's controls shown.
  for (const t of toolbars) {
    const row = t.querySelector('.tb-row');
    row.append(...t.querySelector('.fold-panel').children);
    drawFold(t);
  }
  for (const id of givingWay) $(id).classList.remove('gave-way');
  for (const t of toolbars) t.classList.remove('gave-way');
  for (const b of document.querySelectorAll('#menu-panel .extras [data-for]')) b.classList.remove('shown');
  // Labels where everything fits with them.
  bar.classList.add('labels');
  if (!overflowing(bar)) return;
  bar.classList.remove('labels');
  // The last toolbar's last buttons go first.
  for (let i = toolbars.length - 1; i >= 0 && overflowing(bar); i--) {
    const t = toolbars[i];
    const row = t.querySelector('.tb-row');
    const panel = t.querySelector('.fold-panel');
    while (row.lastElementChild && overflowing(bar)) {
      panel.prepend(row.lastElementChild);
      if (row.lastElementChild && row.lastElementChild.classList.contains('tb-sep')) panel.prepend(row.lastElementChild);
      drawFold(t);
    }
  }
  for (const id of givingWay) {
    if (!overflowing(bar)) break;
    $(id).classList.add('gave-way');
  }
  // Last, the toolbars whose every button is also an item of the menu panel's menus.
  for (const t of toolbars.filter((e) => e.classList.contains('also-in-menus')).reverse()) {
    if (!overflowing(bar)) break;
    t.classList.add('gave-way');
  }
  for (const b of document.querySelectorAll('#menu-panel .extras [data-for]'))
    b.classList.toggle('shown', $(b.dataset.for).classList.contains('gave-way'));
}

let fitTimer = 0;

// ---- Hiding the bar -----------------------------------------------------------------

function setCollapsed(collapsed) {
  document.body.classList.toggle('collapsed', collapsed);
  $('expand').hidden = !collapsed;
  (collapsed ? $('expand') : $('collapse')).focus({ preventScroll: true });
  viewportResized();
}

// The menu panel's copies of the controls that gave way.
function menuExtras() {
  const row = document.createElement('div');
  row.className = 'row buttons extras';
  for (const [id, label] of [['open', 'Open…'], ['find-button', 'Find'], ['thumbs-button', 'Thumbnails'],
    ['collapse', 'Hide toolbars'], ['prev', 'Previous page'], ['next', 'Next page'], ['zoomout', 'Zoom out'], ['zoomin', 'Zoom in'],
    ['zoom', 'Zoom and fit']]) {
    const b = Object.assign(document.createElement('button'), { className: 'tb labelled', textContent: label, title: $(id).title });
    b.dataset.icon = $(id).dataset.icon || 'fitpage';
    b.dataset.for = id;
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      closePopups();
      $(id).click();
    });
    row.append(b);
  }
  $('menu-panel').insertBefore(row, $('menus'));
}

function initBar() {
  window.addEventListener('resize', () => {
    cancelAnimationFrame(fitTimer);
    fitTimer = requestAnimationFrame(fitBar);
  });
  placeIcons(document);
  menuExtras();
  placeIcons($('menu-panel'));
  for (const panel of document.querySelectorAll('#top .popup')) {
    const button = popupButton(panel);
    button.addEventListener('click', (e) => {
      e.stopPropagation();
      togglePopup(panel);
    });
  }
  $('collapse').addEventListener('click', () => setCollapsed(true));
  $('expand').addEventListener('click', () => setCollapsed(false));
}
