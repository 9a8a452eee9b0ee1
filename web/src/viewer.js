// The page's 3D view: the document's B-rep edges as line segments, the
// elements that findings name highlighted. Everything comes from the arrays
// the page builder wrote into #qif-model; nothing is fetched.
import {
  BufferAttribute, BufferGeometry, Color, LineBasicMaterial, LineSegments, PerspectiveCamera,
  Points, PointsMaterial, Raycaster, Scene, Vector2, Vector3, WebGLRenderer, Float32BufferAttribute,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

const ANTIALIAS_MAX_SEGMENTS = 150000;

const view = document.getElementById('view');
const statusLine = document.getElementById('view-status');

function setState(state, text) {
  view.dataset.state = state;
  if (text) statusLine.textContent = text;
}

function decode(base64, Type) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new Type(bytes.buffer, 0, bytes.byteLength / Type.BYTES_PER_ELEMENT);
}

function webglAvailable() {
  try {
    const canvas = document.createElement('canvas');
    return !!(canvas.getContext('webgl2') || canvas.getContext('webgl'));
  } catch (e) {
    return false;
  }
}

// Index pairs (a, a+1) for every segment of the given edges.
function segmentIndices(edgeList, start) {
  let total = 0;
  for (const e of edgeList) total += Math.max(0, start[e + 1] - start[e] - 1);
  const index = new Uint32Array(total * 2);
  let k = 0;
  for (const e of edgeList) {
    for (let p = start[e]; p + 1 < start[e + 1]; p++) {
      index[k++] = p;
      index[k++] = p + 1;
    }
  }
  return index;
}

function lines(position, index, material) {
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', position);
  geometry.setIndex(new BufferAttribute(index, 1));
  geometry.computeBoundingSphere();
  return new LineSegments(geometry, material);
}

function start3d(model) {
  const edges = model.edges;
  const start = decode(edges.start, Uint32Array);
  const xyz = decode(edges.points, Float32Array);
  const hidden = decode(edges.hidden, Uint8Array);
  const count = edges.count;
  const position = new BufferAttribute(xyz, 3);

  // Which edge a sample point belongs to, for picking.
  const edgeOfPoint = new Uint32Array(xyz.length / 3);
  for (let e = 0; e < count; e++) edgeOfPoint.fill(e, start[e], start[e + 1]);

  // The findings whose elements are in the view, as columns.
  const hl = model.highlights;
  const hlItem = decode(hl.item, Uint32Array);
  const hlEdgeStart = decode(hl.edgeStart, Uint32Array);
  const hlEdges = decode(hl.edges, Uint32Array);
  const hlHasPoint = decode(hl.hasPoint, Uint8Array);
  const hlPoints = decode(hl.points, Float32Array);
  const hlPointAt = new Int32Array(hl.count);
  const marks = [];
  for (let k = 0, p = 0; k < hl.count; k++) {
    hlPointAt[k] = hlHasPoint[k] ? p : -1;
    if (hlHasPoint[k]) { marks.push(hlPoints[p * 3], hlPoints[p * 3 + 1], hlPoints[p * 3 + 2]); p++; }
  }
  function highlight(k) {
    const at = hlPointAt[k];
    return {
      item: hlItem[k], kind: hl.kinds[hl.kind.charCodeAt(k) - 48], id: hl.id[k],
      edges: hlEdges.subarray(hlEdgeStart[k], hlEdgeStart[k + 1]),
      points: at < 0 ? [] : Array.from(hlPoints.subarray(at * 3, at * 3 + 3)),
    };
  }
  const highlightedEdges = new Set(hlEdges);
  const findingsOfEdge = new Map();
  for (let k = 0; k < hl.count; k++) {
    for (let j = hlEdgeStart[k]; j < hlEdgeStart[k + 1]; j++) {
      const e = hlEdges[j];
      if (!findingsOfEdge.has(e)) findingsOfEdge.set(e, []);
      findingsOfEdge.get(e).push(hlItem[k]);
    }
  }
  const shown = [], faint = [];
  for (let e = 0; e < count; e++) (hidden[e] ? faint : shown).push(e);

  const canvasHolder = document.getElementById('view-canvas');
  // Multisampling costs most where WebGL runs in software (about 40 ms a
  // frame at 250,000 segments): large models go without it to stay smooth.
  const renderer = new WebGLRenderer({ antialias: xyz.length / 3 - count <= ANTIALIAS_MAX_SEGMENTS });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  canvasHolder.appendChild(renderer.domElement);
  const scene = new Scene();
  scene.background = new Color(0xfbfbfd);
  const radius = model.radius > 0 ? model.radius : 1;
  const camera = new PerspectiveCamera(40, 1, radius / 1000, radius * 100);
  // CAD models are Z-up.
  camera.up.set(0, 0, 1);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = false;
  controls.screenSpacePanning = true;

  const shownLines = lines(position, segmentIndices(shown, start), new LineBasicMaterial({ color: 0x2c3e57 }));
  const faintLines = lines(position, segmentIndices(faint, start),
    new LineBasicMaterial({ color: 0x8899aa, transparent: true, opacity: 0.18, depthWrite: false }));
  const highlightList = [...highlightedEdges];
  const highlightLines = lines(position, segmentIndices(highlightList, start),
    new LineBasicMaterial({ color: 0xd62728, depthTest: false }));
  highlightLines.renderOrder = 2;
  const focusLines = lines(position, new Uint32Array(0), new LineBasicMaterial({ color: 0xffb000, depthTest: false }));
  focusLines.renderOrder = 3;
  scene.add(shownLines, faintLines, highlightLines, focusLines);

  // Vertices and points that findings name.
  const markGeometry = new BufferGeometry();
  markGeometry.setAttribute('position', new Float32BufferAttribute(marks, 3));
  const markPoints = new Points(markGeometry, new PointsMaterial({ color: 0xd62728, size: 7, sizeAttenuation: false, depthTest: false }));
  markPoints.renderOrder = 2;
  scene.add(markPoints);

  let pending = false;
  function render() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      renderer.render(scene, camera);
      if (!view.dataset.frames) view.dataset.firstFrameMs = String(Math.round(performance.now()));
      view.dataset.frames = String(Number(view.dataset.frames || 0) + 1);
    });
  }
  controls.addEventListener('change', render);

  function resize() {
    const w = Math.max(1, canvasHolder.clientWidth), h = Math.max(1, canvasHolder.clientHeight);
    renderer.setSize(w, h, false);
    renderer.domElement.style.width = '100%';
    renderer.domElement.style.height = '100%';
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    render();
  }
  new ResizeObserver(resize).observe(canvasHolder);

  function frame(center, size) {
    const r = Math.max(size, radius / 200);
    const distance = r / Math.sin((camera.fov * Math.PI) / 360) * 1.1;
    const direction = camera.position.clone().sub(controls.target);
    if (direction.lengthSq() === 0) direction.set(1, -1.2, 0.9);
    direction.normalize();
    controls.target.copy(center);
    camera.position.copy(center).addScaledVector(direction, distance);
    camera.near = distance / 1000;
    camera.far = distance + radius * 10;
    camera.updateProjectionMatrix();
    controls.update();
    render();
  }
  // Fit frames the shown bodies: a hidden one (a stock, a fixture) may lie
  // far away and would leave the part a speck.
  const visibleBounds = bounds({ edges: shown.length ? shown : faint, points: [] });
  const fit = () => frame(visibleBounds.center, visibleBounds.size);

  function bounds(h) {
    const lo = new Vector3(Infinity, Infinity, Infinity), hi = new Vector3(-Infinity, -Infinity, -Infinity);
    const p = new Vector3();
    for (const e of h.edges) {
      for (let i = start[e]; i < start[e + 1]; i++) {
        p.fromArray(xyz, i * 3);
        lo.min(p);
        hi.max(p);
      }
    }
    if (h.points.length === 3) {
      p.fromArray(h.points);
      lo.min(p);
      hi.max(p);
    }
    return { center: lo.clone().add(hi).multiplyScalar(0.5), size: hi.distanceTo(lo) / 2 };
  }

  const byItem = new Map();
  for (let k = 0; k < hl.count; k++) byItem.set(hlItem[k], k);
  function focusItem(item) {
    const h = byItem.has(item) ? highlight(byItem.get(item)) : null;
    if (!h) {
      view.dataset.focusedId = '';
      focusLines.geometry.setIndex(new BufferAttribute(new Uint32Array(0), 1));
      render();
      return false;
    }
    focusLines.geometry.setIndex(new BufferAttribute(segmentIndices(h.edges, start), 1));
    const b = bounds(h);
    frame(b.center, b.size);
    view.dataset.focusedId = h.id;
    view.dataset.focusedKind = h.kind;
    return true;
  }

  // A click (not a drag) on a highlighted edge selects its finding.
  const raycaster = new Raycaster();
  let down = null;
  renderer.domElement.addEventListener('pointerdown', (ev) => { down = [ev.clientX, ev.clientY]; });
  renderer.domElement.addEventListener('pointerup', (ev) => {
    if (!down || Math.hypot(ev.clientX - down[0], ev.clientY - down[1]) > 4) return;
    const rect = renderer.domElement.getBoundingClientRect();
    const ndc = new Vector2(((ev.clientX - rect.left) / rect.width) * 2 - 1, -((ev.clientY - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(ndc, camera);
    const distance = camera.position.distanceTo(controls.target);
    raycaster.params.Line.threshold = (distance * Math.tan((camera.fov * Math.PI) / 360) * 2 * 6) / rect.height;
    const hits = raycaster.intersectObject(highlightLines, false);
    view.dataset.lastPickHits = String(hits.length);
    if (!hits.length) return;
    // The edge nearest the pointer on screen, not the nearest in depth:
    // highlighted edges are drawn over everything.
    // Within a pixel, the nearer in depth wins.
    const pixel = (2 * Math.tan((camera.fov * Math.PI) / 360)) / rect.height;
    let best = hits[0], bestScore = Infinity;
    for (const hit of hits) {
      const px = Math.sqrt(raycaster.ray.distanceSqToPoint(hit.point)) / Math.max(hit.distance, 1e-30) / pixel;
      const score = Math.round(px) * 1e6 + hit.distance / (radius * 100);
      if (score < bestScore) { bestScore = score; best = hit; }
    }
    // The hit's index is its place in the index buffer, not the vertex.
    const edge = edgeOfPoint[highlightLines.geometry.index.getX(best.index)];
    view.dataset.pickedEdgeId = edges.ids[edge];
    const items = findingsOfEdge.get(edge);
    if (!items || !window.qifPage) return;
    // Several findings on one edge: each click selects the next.
    const current = items.indexOf(Number(document.getElementById('items').dataset.selected));
    window.qifPage.selectItem(items[(current + 1) % items.length], { fromView: true });
  });

  const hiddenToggle = document.getElementById('show-hidden');
  hiddenToggle.disabled = faint.length === 0;
  hiddenToggle.addEventListener('change', () => {
    faintLines.visible = hiddenToggle.checked;
    view.dataset.hiddenShown = String(faintLines.visible);
    render();
  });
  view.dataset.hiddenShown = 'true';
  document.getElementById('fit').addEventListener('click', fit);

  view.dataset.edgesDrawn = String(count);
  view.dataset.edgesHidden = String(faint.length);
  view.dataset.edgesHighlighted = String(highlightedEdges.size);
  view.dataset.marks = String(marks.length / 3);
  resize();
  fit();
  // Where on screen the middle sample of an item's first edge is: lets a
  // test click the element the way a person would.
  function screenPointOfItem(item) {
    const h = byItem.has(item) ? highlight(byItem.get(item)) : null;
    if (!h || !h.edges.length) return null;
    const e = h.edges[0];
    // Halfway along the middle segment: never a vertex that other edges share.
    const mid = start[e] + Math.floor((start[e + 1] - start[e] - 2) / 2);
    const p = new Vector3().fromArray(xyz, mid * 3).add(new Vector3().fromArray(xyz, (mid + 1) * 3))
      .multiplyScalar(0.5).project(camera);
    const rect = renderer.domElement.getBoundingClientRect();
    return { x: rect.left + ((p.x + 1) / 2) * rect.width, y: rect.top + ((1 - p.y) / 2) * rect.height };
  }
  window.qifView = { focusItem, fit, hasItem: (item) => byItem.has(item), screenPointOfItem };
  setState('ready');
}

function main() {
  const model = JSON.parse(document.getElementById('qif-model').textContent);
  if (!model.edges || model.edges.count === 0) {
    setState('no-geometry');
    return;
  }
  if (!webglAvailable()) {
    setState('no-webgl', 'No 3D view: this browser has no WebGL. The table lists every finding.');
    return;
  }
  try {
    start3d(model);
  } catch (e) {
    setState('error', 'The 3D view could not start: ' + e.message);
  }
}

// The table paints first; the 3D setup (decoding, index buffers, the first
// frame) waits for the frame after it.
requestAnimationFrame(() => setTimeout(main, 0));
