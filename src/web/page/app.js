// The panel's page: the snapshot and the changes over the stream, drawn with
// DOM nodes whose texts are set through textContent only, so anything the
// panel holds shows as written and never becomes markup. Each line shows its
// alarm as the desktop does (a waiting alarm's value framed and blinking), and
// a banner the number of alarms and the newest waiting one; the operate token
// acknowledges from the line or the banner.
'use strict';

// Points a sparkline keeps; the page gathers them from the values it receives.
const SparkPoints = 60;
const SvgNs = 'http://www.w3.org/2000/svg';
const LostText = 'Connection lost, reconnecting\u2026';

const state = { lines: new Map(), role: null, socket: null, retryMs: 500, retryTimer: null,
                colors: { alarm: null, warning: null } };

// Alarm states that wait for an acknowledgement.
const Waiting = new Set(['ActiveUnacknowledged', 'ReturnedUnacknowledged']);
const StateWords = { ActiveUnacknowledged: 'unacknowledged', ActiveAcknowledged: 'acknowledged',
                     ReturnedUnacknowledged: 'returned, unacknowledged', Normal: 'normal' };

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
  const act = newCell('span', 'act');
  const ack = document.createElement('button');
  ack.type = 'button';
  ack.className = 'ack';
  ack.textContent = 'Acknowledge';
  ack.hidden = true;
  act.appendChild(ack);
  row.append(newCell('span', 'tag'), newCell('span', 'caption'), newCell('span', 'value'),
             newCell('span', 'unit'), spark, act);
  const entry = { row, points: [], number: undefined, caption: '', alarm: null };
  ack.addEventListener('click', () => acknowledge('api/v1/alarms/' + encodeURIComponent(entry.caption) + '/ack'));
  return entry;
}

function isCurrent(alarm) { return !!alarm && alarm.state !== 'Normal' && !alarm.shelved; }

// The line's alarm: a waiting one framed and blinking, with the operate token's button.
function drawAlarm(entry) {
  const row = entry.row;
  const alarm = entry.alarm;
  const waiting = isCurrent(alarm) && Waiting.has(alarm.state);
  row.dataset.alarm = alarm ? alarm.state : 'Normal';
  row.classList.toggle('alarm-waiting', waiting);
  row.classList.toggle('alarm-active', isCurrent(alarm) && alarm.state === 'ActiveAcknowledged');
  row.classList.toggle('alarm-high', isCurrent(alarm) && alarm.priority === 'High');
  row.classList.toggle('shelved', !!alarm && alarm.shelved);
  row.querySelector('.ack').hidden = !waiting || state.role !== 'operate';
}

// The banner, as the desktop's: how many alarms, how many wait, and the newest
// waiting one (else the newest), in the alarm or warning colour.
function drawBanner() {
  let count = 0, waiting = 0, shown = null, shownWaiting = null;
  for (const entry of state.lines.values()) {
    const a = entry.alarm;
    if (!isCurrent(a)) continue;
    ++count;
    if (!shown || a.since >= shown.alarm.since) shown = entry;
    if (Waiting.has(a.state)) {
      ++waiting;
      if (!shownWaiting || a.since >= shownWaiting.alarm.since) shownWaiting = entry;
    }
  }
  const banner = $('alarm-banner');
  show(banner, count > 0);
  banner.classList.toggle('waiting', waiting > 0);
  if (count === 0) return;
  const entry = shownWaiting || shown;
  const a = entry.alarm;
  const high = a.priority === 'High';
  const time = a.since ? new Date(a.since).toLocaleTimeString('en-GB', { hour12: false }) : '';
  $('alarm-text').textContent = count + (count === 1 ? ' alarm, ' : ' alarms, ') + waiting + ' unacknowledged | '
    + (entry.caption || 'Line ' + entry.row.dataset.line) + ': ' + (high ? 'alarm' : 'warning') + ' '
    + (StateWords[a.state] || a.state) + ', ' + a.value + (time ? ' at ' + time : '');
  banner.style.background = (high ? state.colors.alarm : state.colors.warning) || '';
  banner.classList.toggle('high', high);
  $('ack-all').hidden = waiting === 0 || state.role !== 'operate';
}

async function acknowledge(path) {
  const result = $('press-result');
  result.textContent = '';
  try {
    const reply = await fetch(path, { method: 'POST' });
    const answer = await reply.json();
    if (!reply.ok) result.textContent = answer.error || '';
  } catch (e) {
    result.textContent = String(e);
  }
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
  entry.caption = line.caption;
  entry.alarm = line.alarm || null;
  drawAlarm(entry);
  return row;
}

function drawPanel(panel) {
  const title = $('title');
  title.textContent = panel.title;
  title.style.visibility = panel.titleShown ? '' : 'hidden';
  document.title = panel.title || 'Orvane';
  state.colors = { alarm: panel.alarmColor || null, warning: panel.warningColor || null };
  document.documentElement.classList.toggle('no-blink', panel.alarmBlink === false);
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
  drawBanner();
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
      drawBanner();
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

$('ack-all').addEventListener('click', () => acknowledge('api/v1/alarms/ack'));

$('large-text').addEventListener('click', () => setLargeText(!document.documentElement.classList.contains('large')));

setLargeText(localStorage.getItem('orvane-large-text') === '1');
begin();
