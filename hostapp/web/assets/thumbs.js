// The thumbnails beside the pages: a small picture of every page, rendered by
// the host when it scrolls into the sidebar (the browser's lazy loading),
// asked for again a while after the page changed; a click goes to the page.
'use strict';

const thumbs = {
  key: '',           // the document and turn the list was made for
  seq: 0,            // the damage drawn so far
  stale: new Set(),  // pages whose pictures are older than the page
  all: false,        // every page's may be (a change the host could not place)
  sized: false,      // the entries have their pages' proportions
  timer: 0,
  version: 0,
  current: -1,
};
const kThumbWidth = 112;

function thumbsOpen() {
  return !$('sidebar').hidden;
}

function setThumbs(open) {
  $('sidebar').hidden = !open;
  $('thumbs-button').setAttribute('aria-pressed', String(open));
  document.body.classList.toggle('with-sidebar', open);
  thumbs.key = '';
  if (open && state) drawThumbs(state.model);
  else $('thumbs').replaceChildren();
  viewportResized();
}

function thumbSource(doc, page) {
  const width = Math.round(kThumbWidth * Math.min(2, window.devicePixelRatio || 1));
  return `/api/thumb?doc=${doc}&page=${page}&width=${width}&v=${thumbs.version}`;
}

// The list, one entry a page, each as tall as its page is for the width.
function buildThumbs(view, doc) {
  const parts = pageView.layout ? pageView.layout.key.split(':') : [];
  const boxes = parts[0] === String(view.doc) && parts[2] === String(view.rotation) ? pageView.layout.boxes : null;
  thumbs.sized = !!boxes;
  const list = [];
  for (let page = 0; page < doc.pages; page++) {
    const w = boxes ? boxes[page * 4 + 2] : 1, h = boxes ? boxes[page * 4 + 3] : 1.414;
    const b = document.createElement('button');
    b.className = 'thumb';
    b.dataset.page = page;
    b.setAttribute('aria-label', `Page ${page + 1}`);
    const img = document.createElement('img');
    img.alt = '';
    img.loading = 'lazy';
    img.decoding = 'async';
    img.width = kThumbWidth;
    img.height = Math.round((kThumbWidth * h) / Math.max(1, w));
    img.src = thumbSource(view.doc, page);
    const n = Object.assign(document.createElement('span'), { textContent: String(page + 1) });
    n.setAttribute('aria-hidden', 'true');
    b.append(img, n);
    list.push(b);
  }
  $('thumbs').replaceChildren(...list);
  thumbs.current = -1;
}

// Pictures of changed pages are asked for again after a rest (a stroke after
// a stroke would ask for them over and over).
function noteChangedThumbs(model, view) {
  const damage = model.damage;
  for (const d of damage.rects) {
    if (d.seq <= thumbs.seq || d.doc !== view.doc) continue;
    if (d.page >= 0) thumbs.stale.add(d.page);
    else thumbs.all = true;
  }
  thumbs.seq = damage.seq;
  if ((!thumbs.stale.size && !thumbs.all) || thumbs.timer) return;
  thumbs.timer = setTimeout(() => {
    thumbs.timer = 0;
    const stale = thumbs.stale, all = thumbs.all;
    thumbs.stale = new Set();
    thumbs.all = false;
    if (!thumbsOpen() || !state.model.view) return;
    thumbs.version++;
    const doc = state.model.view.doc;
    for (const b of $('thumbs').children) {
      const page = Number(b.dataset.page);
      if (all || stale.has(page)) b.firstChild.src = thumbSource(doc, page);
    }
  }, 1000);
}

function drawThumbs(model) {
  if (!thumbsOpen()) return;
  const view = model.view;
  if (!view) {
    $('thumbs').replaceChildren();
    thumbs.key = '';
    return;
  }
  const doc = model.docs.find((d) => d.id === view.doc);
  const key = `${view.doc}:${doc.pages}:${view.rotation}`;
  if (key !== thumbs.key) {
    thumbs.key = key;
    thumbs.seq = model.damage.seq;
    buildThumbs(view, doc);
  } else {
    noteChangedThumbs(model, view);
  }
  if (thumbs.current !== view.page) {
    const old = $('thumbs').children[thumbs.current];
    if (old) old.removeAttribute('aria-current');
    const now = $('thumbs').children[view.page];
    if (now) {
      now.setAttribute('aria-current', 'page');
      const bar = $('sidebar');
      const top = now.offsetTop, bottom = top + now.offsetHeight;
      if (top < bar.scrollTop || bottom > bar.scrollTop + bar.clientHeight) bar.scrollTop = top - bar.clientHeight / 3;
    }
    thumbs.current = view.page;
  }
}

function initThumbs() {
  $('thumbs-button').addEventListener('click', () => setThumbs(!thumbsOpen()));
  $('thumbs').addEventListener('click', (e) => {
    const b = e.target.closest('.thumb');
    if (!b) return;
    goToPage(Number(b.dataset.page));
    if (matchMedia('(max-width: 700px)').matches) setThumbs(false);   // on a phone the list covers the pages
  });
  const previous = layoutChanged;
  layoutChanged = () => {
    previous();
    if (thumbsOpen() && state && state.model.view && !thumbs.sized) {
      thumbs.key = '';
      drawThumbs(state.model);
    }
  };
}
