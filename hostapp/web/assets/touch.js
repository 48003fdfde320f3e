// Fingers on the touch screen. Until a pen has been used on the page, one
// finger draws like the pen; once one has, fingers scroll (the browser's own
// scrolling, with its momentum) and the hand that holds the pen can rest on
// the screen. The "Draw with finger" switch in the menu panel sets it either
// way for as long as the page is open. Two fingers pinch to zoom around
// them, in either mode. While a pen or the mouse is down every touch is the
// hand resting on the screen: it neither draws, scrolls nor zooms, nor does
// it later, for as long as it stays on the screen.
//
// The pages' touch-action says which: "none" while fingers draw (every move
// is the page's), "pan-x pan-y" while they scroll. The scrolling area around
// the pages scrolls natively either way; the browser's own zoom is left out
// (pinch-zoom is in neither), so a pinch zooms the document, not the page.
'use strict';

const touchModel = {
  fingersDraw: true,   // a finger on a page draws
  chosen: false,       // the user set the switch: a pen no longer changes it
  penSeen: false,
  palms: new Set(),    // touch identifiers that landed while a pen was down
  pinch: null,         // { spread }: how far apart two fingers are, while they pinch
};

function fingersDraw() {
  return touchModel.fingersDraw;
}

// A pen or the mouse is down on a page (drawing or selecting).
function penDown() {
  const p = stroke || drag;
  return !!p && p.pointerType !== 'touch';
}

function showTouchModel() {
  document.body.classList.toggle('fingers-draw', touchModel.fingersDraw);
  $('fingers-draw').checked = touchModel.fingersDraw;
}

// The first pen seen hands the fingers to scrolling, unless the user chose.
function notePointer(e) {
  if (e.pointerType !== 'pen' || touchModel.penSeen) return;
  touchModel.penSeen = true;
  if (touchModel.chosen) return;
  touchModel.fingersDraw = false;
  showTouchModel();
}

function fingersOf(e) {
  return [...e.touches].filter((t) => !touchModel.palms.has(t.identifier));
}

function spreadOf(fingers) {
  const [a, b] = fingers;
  return Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
}

function pinchMove(fingers) {
  const [a, b] = fingers;
  const spread = spreadOf(fingers);
  const pinch = touchModel.pinch;
  if (pinch.spread > 0 && spread > 0) zoomBy(spread / pinch.spread, (a.clientX + b.clientX) / 2, (a.clientY + b.clientY) / 2);
  pinch.spread = spread;
}

function initTouch() {
  const vp = $('viewport');
  // Listeners that may cancel: a touch the page ignores must not scroll.
  vp.addEventListener('touchstart', (e) => {
    if (penDown()) {
      for (const t of e.changedTouches) touchModel.palms.add(t.identifier);
      e.preventDefault();
      return;
    }
    const fingers = fingersOf(e);
    if (fingers.length >= 2 && !touchModel.pinch) touchModel.pinch = { spread: spreadOf(fingers) };
  }, { passive: false });
  vp.addEventListener('touchmove', (e) => {
    const fingers = fingersOf(e);
    if (penDown() || fingers.length === 0) {
      if (e.cancelable) e.preventDefault();
      return;
    }
    if (!touchModel.pinch || fingers.length < 2) return;
    if (e.cancelable) e.preventDefault();
    pinchMove(fingers);
  }, { passive: false });
  for (const type of ['touchend', 'touchcancel']) {
    vp.addEventListener(type, (e) => {
      for (const t of e.changedTouches) touchModel.palms.delete(t.identifier);
      if (fingersOf(e).length < 2) touchModel.pinch = null;
    });
  }
  $('fingers-draw').addEventListener('change', (e) => {
    touchModel.chosen = true;
    touchModel.fingersDraw = e.target.checked;
    showTouchModel();
  });
  showTouchModel();
}
