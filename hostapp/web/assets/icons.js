// The page's own icons (the host's controls: documents, pages, zoom, find),
// drawn as small SVG paths on a 20 x 20 grid in the text colour. The
// plug-in's buttons show the plug-in's own bitmaps instead.
'use strict';

const iconPaths = {
  menu: 'M3 5h14M3 10h14M3 15h14',
  open: 'M2 5v11h14l2-7H6L4 16M2 5h6l2 2h6v2',
  save: 'M3 3h11l3 3v11H3zM6 3v5h7V3M6 17v-5h8v5',
  download: 'M10 3v10M5 9l5 5 5-5M3 17h14',
  close: 'M5 5l10 10M15 5L5 15',
  rotate: 'M15 6a6 6 0 1 0 1 6M15 2v4h-4',
  keyboard: 'M2 5h16v10H2zM5 8h1M8 8h1M11 8h1M14 8h1M6 12h8',
  up: 'M5 12l5-5 5 5',
  down: 'M5 8l5 5 5-5',
  minus: 'M5 10h10',
  plus: 'M5 10h10M10 5v10',
  find: 'M8.5 3.5a5 5 0 1 0 0 10a5 5 0 1 0 0-10M12 12l5 5',
  thumbs: 'M3 3h5v6H3zM3 12h5v5H3zM11 4h6M11 7h6M11 13h6M11 16h6',
  collapse: 'M4 12l6-6 6 6M4 16h12',
  expand: 'M4 8l6 6 6-6M4 4h12',
  fitwidth: 'M2 10h16M5 7l-3 3 3 3M15 7l3 3-3 3M2 3v14M18 3v14',
  fitpage: 'M5 2h10v16H5zM8 7h4M8 10h4M8 13h4',
  select: 'M6 3v13l3.5-3.5L12 18l2-1-2.5-5H16z',
  more: 'M5 8l5 5 5-5',
  undo: 'M7 4L3 8l4 4M3 8h9a5 5 0 0 1 0 10H8',
  redo: 'M13 4l4 4-4 4M17 8H8a5 5 0 0 0 0 10h4',
  finger: 'M8 11V4.5a1.5 1.5 0 0 1 3 0V10M11 9.5a1.5 1.5 0 0 1 3 0V12c0 3-2 6-5 6s-4-2-5-4l-1-3a1.3 1.3 0 0 1 2.3-1L8 12',
};

// An SVG icon, hidden from assistive technology (its button carries the name).
function icon(name) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 20 20');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('focusable', 'false');
  svg.classList.add('icon');
  const path = document.createElementNS(ns, 'path');
  path.setAttribute('d', iconPaths[name] || iconPaths.more);
  svg.append(path);
  return svg;
}

// Puts its icon in front of every element that names one (data-icon).
function placeIcons(root) {
  for (const el of root.querySelectorAll('[data-icon]')) {
    if (el.querySelector(':scope > svg.icon')) continue;
    el.prepend(icon(el.dataset.icon));
  }
}
