// The office page: connects to the broker over WebSockets, hands every message to the model and
// draws the wall of posts or one post's page. Every text from a message reaches the page through
// textContent or an attribute, never as markup.
(function () {
  "use strict";
  const K = window.KestalOffice;
  const office = new K.Office();
  const $ = (id) => document.getElementById(id);

  const SOUND_EVERY_MS = 10 * 1000;
  const NOTIFY_EVERY_MS = 30 * 1000;
  const CLOSED_SHOWN = 6;
  const SPANS_H = [1, 4, 12];

  // ---- small DOM helpers: text only ----
  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }
  function row(cells, cls) {
    const tr = el("tr", cls);
    for (const c of cells) {
      const td = el("td", c.cls, c.text);
      tr.append(td);
    }
    return tr;
  }
  function headRow(titles) {
    const tr = el("tr");
    for (const t of titles) tr.append(el("th", null, t));
    return tr;
  }
  const nowMs = () => Date.now();
  const nowS = () => Math.floor(Date.now() / 1000);

  // ---- settings kept in the browser: the broker and the switches; never the password ----
  const params = new URLSearchParams(location.search);
  const stored = (k, d) => {
    try {
      const v = localStorage.getItem("kestal-office-" + k);
      return v === null ? d : v;
    } catch (e) {
      return d;
    }
  };
  const store = (k, v) => {
    try {
      localStorage.setItem("kestal-office-" + k, v);
    } catch (e) {
      /* a private window keeps nothing */
    }
  };
  function defaultBroker() {
    if (location.protocol === "http:" || location.protocol === "https:")
      return (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/";
    return "ws://localhost:9001/";
  }
  const settings = {
    url: params.get("broker") || stored("broker", "") || defaultBroker(),
    user: params.get("user") || stored("user", ""),
    password: "",
  };
  const switches = {
    sound: stored("sound", "off") === "on",
    notify: stored("notify", "off") === "on",
  };

  // ---- the connection ----
  let client = null;
  let brokerState = { text: "connecting", cls: "" };
  function connect() {
    if (client) client.end(true);
    brokerState = { text: "connecting to " + settings.url, cls: "" };
    draw();
    const options = {
      clientId: "kestal-office-" + Math.random().toString(16).slice(2, 10),
      clean: true,
      reconnectPeriod: 2000,
      connectTimeout: 10000,
      keepalive: 30,
    };
    if (settings.user) options.username = settings.user;
    if (settings.password) options.password = settings.password;
    try {
      client = mqtt.connect(settings.url, options);
    } catch (e) {
      brokerState = { text: "broker address not understood: " + settings.url, cls: "bad" };
      draw();
      return;
    }
    client.on("connect", () => {
      brokerState = { text: "broker reached", cls: "good" };
      client.subscribe(["kestal/v1/+/health", "kestal/v1/+/recent", "kestal/v1/+/events/#"], { qos: 1 });
      draw();
    });
    client.on("reconnect", () => {
      if (brokerState.cls !== "bad") brokerState = { text: "broker not reached, trying again", cls: "bad" };
      draw();
    });
    client.on("close", () => {
      if (brokerState.cls === "good") brokerState = { text: "broker not reached, trying again", cls: "bad" };
      draw();
    });
    client.on("error", (err) => {
      const refused = err && (err.code === 4 || err.code === 5 || err.code === 134 || err.code === 135);
      brokerState = {
        text: refused ? "the broker refused the user name or password" : "broker not reached: " + String(err && err.message),
        cls: "bad",
      };
      if (refused) {
        client.end(true);
        $("connect").hidden = false;
      }
      draw();
    });
    client.on("message", (topic, payload) => {
      let fresh = [];
      try {
        fresh = office.receive(topic, new TextDecoder().decode(payload), nowMs());
      } catch (e) {
        office.ignored++;
      }
      if (fresh.length) alarms(fresh);
      scheduleDraw();
    });
  }

  // ---- alarms: a sound and a desktop notification, each switchable and rate-limited ----
  let audio = null;
  let alertsShown = 0;
  function beep() {
    if (!switches.sound) return;
    try {
      audio = audio || new AudioContext();
      if (audio.state === "suspended") audio.resume();
      const t = audio.currentTime;
      for (let i = 0; i < 3; i++) {
        const o = audio.createOscillator();
        const g = audio.createGain();
        o.frequency.value = 880;
        g.gain.setValueAtTime(0.0001, t + i * 0.3);
        g.gain.exponentialRampToValueAtTime(0.3, t + i * 0.3 + 0.02);
        g.gain.exponentialRampToValueAtTime(0.0001, t + i * 0.3 + 0.2);
        o.connect(g).connect(audio.destination);
        o.start(t + i * 0.3);
        o.stop(t + i * 0.3 + 0.22);
      }
    } catch (e) {
      /* no audio device: the page goes on */
    }
  }
  function describe(a) {
    return a.post + ": " + K.moduleText(a) + " " + K.kindsText(a.kinds);
  }
  function notify(list) {
    if (!switches.notify || typeof Notification === "undefined" || Notification.permission !== "granted") return;
    const title = list.length === 1 ? "Alarm at " + list[0].post : list.length + " new alarms";
    const body = list.slice(0, 5).map(describe).join("\n") + (list.length > 5 ? "\n…" : "");
    try {
      new Notification(title, { body, tag: "kestal-alarm" });
    } catch (e) {
      /* notifications refused by the browser */
    }
  }
  const soundLimit = new K.RateLimit(SOUND_EVERY_MS, () => beep());
  const notifyLimit = new K.RateLimit(NOTIFY_EVERY_MS, (list) => notify(list));
  let lastAlarm = null;
  function alarms(list) {
    lastAlarm = { list, at: nowMs() };
    alertsShown += list.length;
    soundLimit.add(list, nowMs());
    notifyLimit.add(list, nowMs());
  }

  function setSwitch(name, on) {
    switches[name] = on;
    store(name, on ? "on" : "off");
    const b = $(name);
    b.setAttribute("aria-pressed", on ? "true" : "false");
    b.textContent = (name === "sound" ? "Sound " : "Notifications ") + (on ? "on" : "off");
  }
  $("sound").addEventListener("click", () => {
    setSwitch("sound", !switches.sound);
    if (switches.sound) beep(); // the click lets the browser play, and tells the operator what it sounds like
  });
  $("notify").addEventListener("click", () => {
    const on = !switches.notify;
    setSwitch("notify", on);
    if (on && typeof Notification !== "undefined" && Notification.permission === "default")
      Notification.requestPermission().then(() => draw());
  });
  $("settings").addEventListener("click", () => {
    $("connect").hidden = !$("connect").hidden;
  });
  $("connect").addEventListener("submit", (ev) => {
    ev.preventDefault();
    settings.url = $("url").value.trim() || defaultBroker();
    settings.user = $("user").value.trim();
    settings.password = $("password").value;
    store("broker", settings.url);
    store("user", settings.user);
    $("connect").hidden = true;
    connect();
  });
  // A browser plays sound only after the page was touched: a sound left on from the last visit
  // gets its first chance at the first click or key.
  const unlockAudio = () => {
    if (!switches.sound) return;
    try {
      audio = audio || new AudioContext();
      audio.resume();
    } catch (e) {
      /* no audio device */
    }
  };
  document.addEventListener("click", unlockAudio, { once: true });
  document.addEventListener("keydown", unlockAudio, { once: true });
  $("url").value = settings.url;
  $("user").value = settings.user;
  setSwitch("sound", switches.sound);
  setSwitch("notify", switches.notify);

  // ---- drawing ----
  let drawPending = false;
  function scheduleDraw() {
    if (drawPending) return;
    drawPending = true;
    requestAnimationFrame(() => {
      drawPending = false;
      draw();
    });
  }

  function route() {
    const m = /^#post=(.*)$/.exec(location.hash);
    if (!m) return null;
    try {
      return decodeURIComponent(m[1]);
    } catch (e) {
      return null;
    }
  }
  function postLink(name) {
    return "#post=" + encodeURIComponent(name);
  }

  function healthFigures(p) {
    const box = el("div", "figures");
    const add = (label, value, bad) => {
      const f = el("span", "figure" + (bad ? " bad" : ""));
      f.append(el("span", "label", label), el("span", "value", value));
      box.append(f);
    };
    const h = p.health;
    const l = h && h.link;
    if (!l) {
      box.append(el("span", "figure", h && h.status === "offline" ? "no word from the post" : "no health yet"));
      return box;
    }
    if (h.status === "offline") box.classList.add("stale");
    add("cycles", K.cyclesText(l.cyclesPerSecond), false);
    add("modules", l.answering + "/" + l.inService, l.answering < l.inService);
    add("unwatched", String(l.notWatched), l.notWatched > 0);
    if (!l.up) add("down", K.durationText(l.downSeconds), true);
    if (h.behind) add("behind", String(h.behind), true);
    return box;
  }

  function healthLine(p) {
    const l = p.health && p.health.link;
    const offline = p.health && p.health.status === "offline";
    return el("div", "health-line" + (offline ? " stale" : ""), l ? (offline ? "Last heard: " : "") + l.line : "");
  }

  function heardText(p, now) {
    if (!p.healthAt) return "";
    if (p.health.status === "offline") return "offline since " + K.timeText(Math.floor(p.health.since / 1000)).slice(6);
    const s = Math.max(0, Math.round((now - p.healthAt) / 1000));
    return "heard " + (s < 60 ? s + " s" : K.durationText(s)) + " ago";
  }

  // The columns of an event: N (the post page), module, kind, level and signal (but in a card's
  // closed list, where they go to the tooltip), the start (closed ones), how long.
  function eventCells(e, now, withStart, withRecord, brief) {
    const red = e.open ? "red" : "";
    const noConnect = e.kinds.includes("NoConnect");
    const cells = withRecord ? [{ text: e.record, cls: "num record" }] : [];
    cells.push(
      { text: K.moduleText(e), cls: "module" },
      { text: K.kindsText(e.kinds), cls: "kinds " + (noConnect ? "red" : red) },
    );
    if (!brief)
      cells.push(
        { text: K.levelText(e), cls: "num " + red },
        { text: K.frequencyText(e) || e.signal, cls: "num " + red },
      );
    if (withStart) cells.push({ text: K.timeText(e.startTime), cls: "time" });
    cells.push({
      // Closed without a measured length: the console's word for it.
      text: e.open ? K.durationText(Math.max(0, now - e.startTime)) : e.duration === null ? "CLOSED" : K.durationText(e.duration),
      cls: "num length",
    });
    return cells;
  }

  function eventTable(cls, titles, events, now, withStart, withRecord, brief) {
    const table = el("table", "events " + cls);
    const head = el("thead");
    head.append(headRow(titles));
    const body = el("tbody");
    for (const e of events) {
      const tr = row(eventCells(e, now, withStart, withRecord, brief), e.open ? "open" : "closed");
      if (brief) tr.title = [K.levelText(e), K.frequencyText(e) || e.signal, e.comment].filter(Boolean).join("  ");
      tr.dataset.record = String(e.record);
      body.append(tr);
    }
    table.append(head, body);
    return table;
  }

  function card(p, state, now) {
    const c = el("article", "post " + state.cls);
    c.dataset.post = p.name;
    c.dataset.state = state.word;
    const head = el("a", "post-head");
    head.href = postLink(p.name);
    head.append(el("span", "name", p.name), el("span", "status", state.word), el("span", "heard", heardText(p, now)));
    c.append(head);
    c.append(healthLine(p));
    c.append(healthFigures(p));
    const open = K.Office.openEvents(p);
    const stale = state.cls === "offline" || state.cls === "silent";
    if (open.length) {
      const t = eventTable("open-events", ["Module", "Kind", "Level", "Signal", "Open for"], open, now, false);
      if (stale) t.classList.add("stale");
      c.append(el("h3", null, stale ? "Open when last heard" : "Open"), t);
    } else {
      c.append(el("div", "quiet", "No open events"));
    }
    const closed = K.Office.closedEvents(p).slice(0, CLOSED_SHOWN);
    if (closed.length)
      c.append(
        el("h3", null, "Latest closed"),
        eventTable("closed-events", ["Module", "Kind", "Time", "Duration"], closed, now, true, false, true),
      );
    return c;
  }

  function drawWall(now) {
    const list = office.sorted(now);
    const wall = $("wall");
    const cards = list.map(({ post, state }) => card(post, state, Math.floor(now / 1000)));
    if (cards.length === 0) cards.push(el("div", "empty", "No post has been heard yet"));
    wall.replaceChildren(...cards);
  }

  let spanH = Number(stored("span", "4"));
  if (!SPANS_H.includes(spanH)) spanH = 4;

  function timeline(p, now) {
    const box = el("section", "timeline");
    const span = spanH * 3600;
    const from = now - span;
    const tools = el("div", "spans");
    tools.append(el("span", "label", "Last"));
    for (const h of SPANS_H) {
      const b = el("button", h === spanH ? "on" : "", h + " h");
      b.type = "button";
      b.addEventListener("click", () => {
        spanH = h;
        store("span", String(h));
        draw();
      });
      tools.append(b);
    }
    box.append(tools);

    const byModule = new Map();
    for (const e of p.events.values()) {
      const end = e.open ? now : e.startTime + Math.max(1, e.duration || 1);
      if (end < from) continue;
      if (!byModule.has(e.module)) byModule.set(e.module, { name: "", events: [] });
      const m = byModule.get(e.module);
      if (e.name) m.name = e.name;
      m.events.push({ e, end });
    }
    const axis = el("div", "axis");
    axis.append(el("span", "module"));
    const ticks = el("div", "track ticks");
    const step = spanH <= 1 ? 600 : spanH <= 4 ? 1800 : 3600;
    const at = [];
    for (let t = Math.ceil(from / step) * step; t <= now; t += step) at.push(((100 * (t - from)) / span).toFixed(3) + "%");
    at.forEach((left, i) => {
      const tick = el("span", "tick", K.timeText(Math.ceil(from / step) * step + i * step).slice(6, 11));
      tick.style.left = left;
      ticks.append(tick);
    });
    const grid = (track) => {
      for (const left of at) {
        const g = el("span", "grid");
        g.style.left = left;
        track.append(g);
      }
    };
    axis.append(ticks);
    box.append(axis);
    const modules = [...byModule.keys()].sort((a, b) => a - b);
    if (modules.length === 0) box.append(el("div", "quiet", "No events in the last " + spanH + " h"));
    for (const n of modules) {
      const m = byModule.get(n);
      const line = el("div", "lane");
      line.dataset.module = String(n);
      line.append(el("span", "module", m.name ? n + " " + m.name : String(n)));
      const track = el("div", "track");
      grid(track);
      for (const { e, end } of m.events) {
        const start = Math.max(e.startTime, from);
        const bar = el(
          "span",
          "bar" + (e.open ? " open" : "") + (e.kinds.includes("NoConnect") ? " noconnect" : ""),
        );
        bar.style.left = ((100 * (start - from)) / span).toFixed(3) + "%";
        bar.style.width = Math.max(0.15, (100 * (end - start)) / span).toFixed(3) + "%";
        bar.title =
          K.kindsText(e.kinds) +
          " " +
          K.timeText(e.startTime) +
          (e.open ? " open" : e.duration === null ? " closed" : " " + K.durationText(e.duration)) +
          (K.levelText(e) ? " " + K.levelText(e) : "") +
          (K.frequencyText(e) ? " " + K.frequencyText(e) : "");
        track.append(bar);
      }
      line.append(track);
      box.append(line);
    }
    return box;
  }

  function drawDetail(name, now) {
    const d = $("detail");
    const p = office.posts.get(name);
    const back = el("a", "back", "← All posts");
    back.href = "#";
    if (!p) {
      d.replaceChildren(back, el("div", "empty", "No word from this post yet"));
      return;
    }
    const state = K.Office.state(p, now);
    const nowSec = Math.floor(now / 1000);
    const head = el("div", "detail-head post " + state.cls);
    head.dataset.post = p.name;
    head.dataset.state = state.word;
    head.append(el("span", "name", p.name), el("span", "status", state.word), el("span", "heard", heardText(p, now)));
    const all = [...K.Office.openEvents(p), ...K.Office.closedEvents(p)];
    d.replaceChildren(
      back,
      head,
      healthLine(p),
      healthFigures(p),
      el("h2", null, "Events by module"),
      timeline(p, nowSec),
      el("h2", null, "Events"),
      all.length
        ? eventTable("all-events", ["N", "Module", "Kind", "Level", "Signal", "Time", "Duration"], all, nowSec, true, true)
        : el("div", "quiet", "No events"),
    );
  }

  function draw() {
    const now = nowMs();
    const name = route();
    $("wall").hidden = name !== null;
    $("detail").hidden = name === null;
    if (name === null) drawWall(now);
    else drawDetail(name, now);

    const list = office.sorted(now);
    const missing = list.filter((x) => x.state.rank === 0).length;
    const open = list.reduce((n, x) => n + K.Office.openEvents(x.post).length, 0);
    $("summary").textContent =
      list.length + (list.length === 1 ? " post" : " posts") + (missing ? ", " + missing + " offline or silent" : "") +
      ", " + open + " open";
    $("summary").className = missing ? "bad" : open ? "alarm" : "";
    $("broker").textContent = brokerState.text;
    $("broker").className = "broker " + brokerState.cls;
    const a = lastAlarm && now - lastAlarm.at < 5 * 60 * 1000 ? lastAlarm : null;
    $("alert").textContent = a ? "alarm " + K.timeText(Math.floor(a.at / 1000)).slice(6) + " — " + describe(a.list[0]) : "";
    $("alert").dataset.count = String(alertsShown);
    $("clock").textContent = K.timeText(Math.floor(now / 1000));
    const blocked = switches.notify && typeof Notification !== "undefined" && Notification.permission === "denied";
    $("foot").textContent =
      (office.ignored ? office.ignored + " messages not understood. " : "") +
      (blocked ? "The browser blocks notifications for this page. " : "") +
      "Broker " + settings.url;
    document.title = (missing ? "⚠ " : open ? "● " : "") + "Kestal office";
  }

  window.addEventListener("hashchange", draw);
  setInterval(draw, 1000);
  draw();
  connect();
})();
