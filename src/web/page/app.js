// The panel's page: the snapshot and the changes over the stream, drawn with
// DOM nodes whose texts are set through textContent only, so anything the
// panel holds shows as written and never becomes markup.
'use strict';

const state = { lines: new Map(), role: null, socket: null, retryMs: 500 };

function $(id) { return document.getElementById(id); }

function show(element, visible) { element.hidden = !visible; }

function setConnection(text, lost) {
  const box = $('connection');
  box.textContent = text;
  box.classList.toggle('lost', !!lost);
  show(box, text !== '');
}

function lineRow(line) {
  let row = state.lines.get(line.line);
  if (!row) {
    row = document.createElement('tr');
    for (const name of ['tag', 'caption', 'value', 'unit']) {
      const cell = document.createElement('td');
      cell.className = name;
      row.appendChild(cell);
    }
    state.lines.set(line.line, row);
  }
  const [tag, caption, value, unit] = row.children;
  tag.style.background = line.tagColor || 'transparent';
  caption.textContent = line.caption;
  value.textContent = line.text;
  value.style.color = line.stale ? '' : (line.limitColor || '');
  unit.textContent = line.unit;
  row.classList.toggle('stale', line.stale);
  row.title = line.limit === 'Normal' ? '' : line.limit;
  return row;
}

function drawPanel(panel) {
  const title = $('title');
  title.textContent = panel.title;
  show(title, panel.titleShown);
  const body = $('lines').tBodies[0];
  body.replaceChildren();
  state.lines.clear();
  for (const line of panel.lines) body.appendChild(lineRow(line));
  const buttons = $('buttons');
  buttons.replaceChildren();
  for (const b of panel.buttons) {
    if (b.caption === '') continue;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = b.caption;
    button.disabled = !b.hasCommand || state.role !== 'operate';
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

function connect() {
  const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
  const socket = new WebSocket(scheme + location.host + '/api/v1/stream');
  state.socket = socket;
  socket.addEventListener('open', () => { state.retryMs = 500; setConnection('', false); });
  socket.addEventListener('message', (event) => {
    const message = JSON.parse(event.data);
    if (message.type === 'snapshot') {
      drawPanel(message.panel);
    } else if (message.type === 'lines') {
      for (const line of message.lines) lineRow(line);
    }
  });
  socket.addEventListener('close', (event) => {
    if (state.socket !== socket) return;
    if (event.code === 1008) { startLogin(); return; }
    setConnection('Connection lost, reconnecting\u2026', true);
    setTimeout(connect, state.retryMs);
    state.retryMs = Math.min(state.retryMs * 2, 10000);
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
  try {
    const reply = await fetch('api/v1/panel');
    if (reply.status === 401) { startLogin(); return; }
  } catch (e) {
    setConnection('Connection lost, reconnecting\u2026', true);
    setTimeout(begin, 2000);
    return;
  }
  if (state.role === null) state.role = sessionStorage.getItem('orvane-role');
  show($('login'), false);
  connect();
}

$('login').addEventListener('submit', async (event) => {
  event.preventDefault();
  const problem = $('login-problem');
  problem.textContent = '';
  const reply = await fetch('login', { method: 'POST', body: $('token').value });
  const answer = await reply.json();
  if (!reply.ok) { problem.textContent = answer.error; return; }
  state.role = answer.role;
  sessionStorage.setItem('orvane-role', answer.role);
  $('token').value = '';
  begin();
});

$('logout').addEventListener('click', async () => {
  await fetch('logout', { method: 'POST' });
  sessionStorage.removeItem('orvane-role');
  if (state.socket) { const s = state.socket; state.socket = null; s.close(); }
  startLogin();
});

begin();
