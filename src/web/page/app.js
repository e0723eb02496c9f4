// The panel's page: the snapshot and the changes over the stream, drawn with
// DOM nodes whose texts are set through textContent only, so anything the
// panel holds shows as written and never becomes markup.
'use strict';

// Points a sparkline keeps; the page gathers them from the values it receives.
const SparkPoints = 60;
const SvgNs = 'http://www.w3.org/2000/svg';
const LostText = 'Connection lost, reconnecting\u2026';

const state = { lines: new Map(), role: null, socket: null, retryMs: 500, retryTimer: null };

function $(id) { return document.getElementById(id); }

function show(element, visible) { element.hidden = !visible; }

function setConnection(text, lost) {
  const box = $('connection');
  box.textContent = text;
  box.classList.toggle('lost', !!lost);
  show(box, text !== '');
}

function newCell(tag, name) {
  const cell = document.createElement(tag);
  cell.className = name;
  return cell;
}

function newRow(number) {
  const row = newCell('div', 'line');
  row.setAttribute('role', 'row');
  row.dataset.line = String(number);
  const spark = document.createElementNS(SvgNs, 'svg');
  spark.setAttribute('class', 'spark');
  spark.setAttribute('viewBox', '0 0 100 20');
  spark.setAttribute('preserveAspectRatio', 'none');
  spark.setAttribute('aria-hidden', 'true');
  spark.appendChild(document.createElementNS(SvgNs, 'polyline'));
  row.append(newCell('span', 'tag'), newCell('span', 'caption'), newCell('span', 'value'),
             newCell('span', 'unit'), spark);
  return { row, points: [], number: undefined };
}

// The line's recent numbers as a polyline scaled to its own range.
function drawSpark(entry) {
  const line = entry.row.querySelector('polyline');
  const p = entry.points;
  if (p.length < 2) { line.setAttribute('points', ''); return; }
  const low = Math.min(...p), high = Math.max(...p);
  const span = high - low || 1;
  const step = 100 / (p.length - 1);
  line.setAttribute('points', p.map((v, i) =>
    (i * step).toFixed(1) + ',' + (19 - 18 * (v - low) / span).toFixed(1)).join(' '));
}

function drawLine(line) {
  let entry = state.lines.get(line.line);
  if (!entry) {
    entry = newRow(line.line);
    state.lines.set(line.line, entry);
  }
  const row = entry.row;
  const [tag, caption, value, unit] = row.children;
  tag.style.background = line.tagColor || 'transparent';
  caption.textContent = line.caption;
  value.textContent = line.text;
  // A stale value is grey whatever its limit says (the stylesheet's colour).
  value.style.color = line.stale ? '' : (line.limitColor || '');
  unit.textContent = line.unit;
  row.classList.toggle('stale', !!line.stale);
  row.dataset.limit = line.limit;
  row.title = line.limit === 'Normal' ? '' : line.limit;
  if (Array.isArray(line.history)) {
    entry.points = line.history.map((point) => point[1]).slice(-SparkPoints);
  } else if (typeof line.number === 'number' && line.number !== entry.number) {
    entry.points.push(line.number);
    if (entry.points.length > SparkPoints) entry.points.shift();
  }
  entry.number = line.number;
  drawSpark(entry);
  return row;
}

function drawPanel(panel) {
  const title = $('title');
  title.textContent = panel.title;
  title.style.visibility = panel.titleShown ? '' : 'hidden';
  document.title = panel.title || 'Orvane';
  const lines = $('lines');
  const kept = state.lines;
  state.lines = new Map();
  lines.replaceChildren();
  for (const line of panel.lines) {
    // A line that was there keeps its sparkline across a new snapshot.
    const old = kept.get(line.line);
    if (old) state.lines.set(line.line, old);
    lines.appendChild(drawLine(line));
  }
  const buttons = $('buttons');
  buttons.replaceChildren();
  for (const b of panel.buttons) {
    if (b.caption === '') continue;
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.button = String(b.number);
    button.textContent = b.caption;
    button.disabled = !b.hasCommand || state.role !== 'operate';
    if (state.role !== 'operate') button.title = 'Pressing a button needs the operate token';
    button.addEventListener('click', () => press(b.number));
    buttons.appendChild(button);
  }
  show($('panel'), true);
}

async function press(number) {
  const result = $('press-result');
  result.textContent = '';
  try {
    const reply = await fetch('api/v1/buttons/' + number + '/press', { method: 'POST' });
    const answer = await reply.json();
    result.textContent = answer.detail || answer.error || '';
  } catch (e) {
    result.textContent = String(e);
  }
}

function retry(what) {
  setConnection(LostText, true);
  clearTimeout(state.retryTimer);
  state.retryTimer = setTimeout(what, state.retryMs);
  // Longer each time, up to 10 s.
  state.retryMs = Math.min(state.retryMs * 2, 10000);
}

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  const socket = new WebSocket(scheme + location.host + '/api/v1/stream');
  state.socket = socket;
  socket.addEventListener('open', () => { state.retryMs = 500; setConnection('', false); });
  socket.addEventListener('message', (event) => {
    let message;
    try { message = JSON.parse(event.data); } catch (e) { return; }
    if (message.type === 'snapshot') {
      drawPanel(message.panel);
    } else if (message.type === 'lines') {
      for (const line of message.lines) drawLine(line);
    }
  });
  socket.addEventListener('close', (event) => {
    if (state.socket !== socket) return;
    state.socket = null;
    // Refused by policy: the token is no longer good (renewed, logged out).
    if (event.code === 1008) { begin(); return; }
    retry(connect);
  });
}

function startLogin() {
  state.socket = null;
  setConnection('', false);
  show($('panel'), false);
  show($('login'), true);
  $('token').focus();
}

async function begin() {
  let reply;
  try {
    reply = await fetch('api/v1/panel');
  } catch (e) {
    retry(begin);
    return;
  }
  if (reply.status === 401) { startLogin(); return; }
  // This computer is not among the allowed clients: trying again changes nothing.
  if (reply.status === 403) {
    const answer = await reply.json().catch(() => ({}));
    setConnection(answer.error || 'Refused', true);
    return;
  }
  if (!reply.ok) { retry(begin); return; }
  if (state.role === null) state.role = sessionStorage.getItem('orvane-role');
  show($('login'), false);
  connect();
}

function setLargeText(on) {
  document.documentElement.classList.toggle('large', on);
  $('large-text').setAttribute('aria-pressed', String(on));
  localStorage.setItem('orvane-large-text', on ? '1' : '0');
}

$('login').addEventListener('submit', async (event) => {
  event.preventDefault();
  const problem = $('login-problem');
  problem.textContent = '';
  let reply, answer;
  try {
    reply = await fetch('login', { method: 'POST', body: $('token').value });
    answer = await reply.json();
  } catch (e) {
    problem.textContent = String(e);
    return;
  }
  if (!reply.ok) { problem.textContent = answer.error; return; }
  state.role = answer.role;
  sessionStorage.setItem('orvane-role', answer.role);
  $('token').value = '';
  begin();
});

$('logout').addEventListener('click', async () => {
  await fetch('logout', { method: 'POST' }).catch(() => {});
  sessionStorage.removeItem('orvane-role');
  state.role = null;
  if (state.socket) { const s = state.socket; state.socket = null; s.close(); }
  startLogin();
});

$('large-text').addEventListener('click', () => setLargeText(!document.documentElement.classList.contains('large')));

setLargeText(localStorage.getItem('orvane-large-text') === '1');
begin();
