// What the office knows of its posts, made from the messages the broker hands over: no drawing
// here, so that the rules (what a message means, what sorts first, what counts as silent, how
// alarms are rate-limited) can be read and tried alone. A classic script: the page works opened
// from the disk as well as from the broker's own web server.
(function (root) {
  "use strict";

  // A post's health comes once a minute: none for longer than this and it is silent.
  const SILENT_AFTER_MS = 120 * 1000;
  // Events kept per post in the page, beyond which the oldest closed ones go.
  const MAX_EVENTS_PER_POST = 2000;
  const MAX_POSTS = 1000;

  // The console's words for the kinds, as its log list and panels show them.
  const KIND_TEXT = {
    NoConnect: "NO CONNECT",
    DetectorDc: "DC",
    DetectorAc: "AC",
    Dect: "DECT",
    Gsm: "GSM",
    Bluetooth: "BL-TOOTH",
    Wlan: "WLAN",
    Reserved: "RESERVED",
    Scanner: "SA",
  };

  const isInt = (v) => Number.isInteger(v);
  const isNum = (v) => typeof v === "number" && Number.isFinite(v);
  const str = (v) => (typeof v === "string" ? v : "");

  // kestal/v1/POST/(health|recent|events/MODULE) -> {post, what, module}; null otherwise.
  function parseTopic(topic) {
    const parts = String(topic).split("/");
    if (parts.length < 4 || parts[0] !== "kestal" || parts[1] !== "v1" || parts[2] === "") return null;
    const post = parts[2];
    if (parts.length === 4 && (parts[3] === "health" || parts[3] === "recent")) return { post, what: parts[3] };
    if (parts.length === 5 && parts[3] === "events") return { post, what: "event", module: parts[4] };
    return null;
  }

  function parseJson(payload) {
    try {
      const o = JSON.parse(payload);
      return o !== null && typeof o === "object" && !Array.isArray(o) ? o : null;
    } catch (e) {
      return null;
    }
  }

  // An event as the page holds it, with only the fields it reads, each of its type; null when
  // the object is no event of this form.
  function readEvent(o) {
    if (!o || typeof o !== "object" || !isInt(o.record) || !isInt(o.startTime) || !isInt(o.module)) return null;
    if (o.state !== "open" && o.state !== "closed") return null;
    const kinds = Array.isArray(o.kinds) ? o.kinds.filter((k) => typeof k === "string").slice(0, 9) : [];
    return {
      key: o.record + "@" + o.startTime,
      record: o.record,
      startTime: o.startTime,
      open: o.state === "open",
      duration: isInt(o.duration) ? o.duration : null,
      module: o.module,
      name: str(o.name),
      kinds,
      frequencyMHz: isNum(o.frequencyMHz) ? o.frequencyMHz : null,
      widthMHz: isNum(o.widthMHz) ? o.widthMHz : null,
      levelScannerDb: isNum(o.levelScannerDb) ? o.levelScannerDb : null,
      levelDcDb: isNum(o.levelDcDb) ? o.levelDcDb : null,
      levelAcDb: isNum(o.levelAcDb) ? o.levelAcDb : null,
      signal: str(o.signal),
      comment: str(o.comment),
    };
  }

  function readHealth(o) {
    if (!o || (o.status !== "online" && o.status !== "offline")) return null;
    const h = { status: o.status, time: str(o.time), behind: isInt(o.behind) ? o.behind : null, link: null };
    const l = o.link;
    if (l && typeof l === "object") {
      h.link = {
        opened: l.opened === true,
        up: l.up === true,
        cyclesPerSecond: isNum(l.cyclesPerSecond) ? l.cyclesPerSecond : null,
        answering: isInt(l.answering) ? l.answering : 0,
        inService: isInt(l.inService) ? l.inService : 0,
        notWatched: isInt(l.notWatched) ? l.notWatched : 0,
        downSeconds: isInt(l.downSeconds) ? l.downSeconds : 0,
        stalledSeconds: isInt(l.stalledSeconds) ? l.stalledSeconds : 0,
        line: str(l.line),
      };
    }
    return h;
  }

  class Office {
    constructor() {
      this.posts = new Map();
      this.ignored = 0; // messages of no known form
    }

    post(name) {
      let p = this.posts.get(name);
      if (!p) {
        if (this.posts.size >= MAX_POSTS) return null;
        p = { name, health: null, healthAt: 0, events: new Map() };
        this.posts.set(name, p);
      }
      return p;
    }

    // One message from the broker. Returns the events that opened now for the first time
    // (what an alarm is raised for), [] otherwise; a retained list never raises one.
    receive(topic, payload, now) {
      const t = parseTopic(topic);
      const o = t ? parseJson(payload) : null;
      if (!t || !o) {
        this.ignored++;
        return [];
      }
      if (t.what === "health") {
        const h = readHealth(o);
        const p = h && this.post(t.post);
        if (!p) {
          this.ignored++;
          return [];
        }
        // An offline post keeps its last known link, shown as such, and the time it went.
        if (h.status === "offline") {
          if (!h.link && p.health) h.link = p.health.link;
          h.since = p.health && p.health.status === "offline" ? p.health.since : now;
        }
        p.health = h;
        p.healthAt = now;
        return [];
      }
      if (t.what === "recent") {
        const p = Array.isArray(o.events) ? this.post(t.post) : null;
        if (!p) {
          this.ignored++;
          return [];
        }
        for (const item of o.events.slice(0, 1000)) {
          const e = readEvent(item);
          if (e) this.merge(p, e, now);
        }
        this.bound(p);
        return [];
      }
      const e = readEvent(o);
      const p = e && this.post(t.post);
      if (!p) {
        this.ignored++;
        return [];
      }
      const fresh = this.merge(p, e, now);
      this.bound(p);
      return fresh && e.open ? [Object.assign({ post: p.name }, e)] : [];
    }

    // Keeps the event's latest word: a close is never undone by a late repeat of its opening.
    merge(p, e, now) {
      const had = p.events.get(e.key);
      if (had && !had.open && e.open) return false;
      e.seenAt = had ? had.seenAt : now;
      p.events.set(e.key, e);
      return !had;
    }

    bound(p) {
      if (p.events.size <= MAX_EVENTS_PER_POST) return;
      const closed = [...p.events.values()].filter((e) => !e.open).sort((a, b) => a.startTime - b.startTime);
      for (const e of closed.slice(0, p.events.size - MAX_EVENTS_PER_POST)) p.events.delete(e.key);
    }

    // The post's state at now: offline (the last will), silent (no health for two minutes),
    // link (the station is not polled), alarm (events open), ok; and its rank for the sort.
    static state(p, now) {
      if (!p.health) return { word: "WAITING", rank: 1, cls: "waiting" };
      if (p.health.status === "offline") return { word: "OFFLINE", rank: 0, cls: "offline" };
      if (now - p.healthAt > SILENT_AFTER_MS) return { word: "SILENT", rank: 0, cls: "silent" };
      const l = p.health.link;
      if (l && (!l.up || l.stalledSeconds > 0)) return { word: "LINK DOWN", rank: 1, cls: "link" };
      if (Office.openEvents(p).length > 0) return { word: "ALARM", rank: 2, cls: "alarm" };
      return { word: "ONLINE", rank: 3, cls: "online" };
    }

    static openEvents(p) {
      return [...p.events.values()].filter((e) => e.open).sort(newestFirst);
    }
    static closedEvents(p) {
      return [...p.events.values()].filter((e) => !e.open).sort(newestFirst);
    }

    // Offline and silent posts first, then those whose link is down, those with alarms, the rest;
    // by name within each.
    sorted(now) {
      return [...this.posts.values()]
        .map((p) => ({ post: p, state: Office.state(p, now) }))
        .sort((a, b) => a.state.rank - b.state.rank || compareNames(a.post.name, b.post.name));
    }
  }

  function newestFirst(a, b) {
    return b.startTime - a.startTime || b.record - a.record;
  }
  function compareNames(a, b) {
    return a < b ? -1 : a > b ? 1 : 0;
  }

  // At most one alert per interval; what comes meanwhile is gathered into the next one, which
  // goes out when the interval has passed. fire(list) gets every alarm once.
  class RateLimit {
    constructor(intervalMs, fire, schedule) {
      this.intervalMs = intervalMs;
      this.fire = fire;
      this.schedule = schedule || ((f, ms) => setTimeout(f, ms));
      this.last = -Infinity;
      this.waiting = [];
      this.timer = false;
    }
    add(items, now) {
      if (items.length === 0) return;
      this.waiting.push(...items);
      if (this.timer) return;
      const wait = this.last + this.intervalMs - now;
      if (wait <= 0) {
        this.flush(now);
        return;
      }
      this.timer = true;
      this.schedule(() => {
        this.timer = false;
        this.flush(this.last + this.intervalMs);
      }, wait);
    }
    flush(now) {
      if (this.waiting.length === 0) return;
      const items = this.waiting;
      this.waiting = [];
      this.last = now;
      this.fire(items);
    }
  }

  // Texts as the console writes them.
  function pad2(n) {
    return String(n).padStart(2, "0");
  }
  // A length in seconds: HH:MM:SS, with the days in front once there are any.
  function durationText(seconds) {
    if (!isNum(seconds) || seconds < 0) return "";
    const s = Math.floor(seconds);
    const days = Math.floor(s / 86400);
    const hms = pad2(Math.floor(s / 3600) % 24) + ":" + pad2(Math.floor(s / 60) % 60) + ":" + pad2(s % 60);
    return days > 0 ? days + "d " + hms : hms;
  }
  // A start time as the log list shows it: dd-mm HH:MM:SS, local time.
  function timeText(epochSeconds) {
    const d = new Date(epochSeconds * 1000);
    if (Number.isNaN(d.getTime())) return "";
    return (
      pad2(d.getDate()) + "-" + pad2(d.getMonth() + 1) + " " + pad2(d.getHours()) + ":" + pad2(d.getMinutes()) +
      ":" + pad2(d.getSeconds())
    );
  }
  function kindsText(kinds) {
    return kinds.map((k) => KIND_TEXT[k] || k).join(" ");
  }
  // The level that raised the event: the scanning receiver's, else the detector's.
  function levelText(e) {
    const has = (k) => e.kinds.includes(k);
    if (has("NoConnect")) return "";
    if (has("Scanner") && e.levelScannerDb !== null) return e.levelScannerDb.toFixed(1) + " dB";
    if (has("DetectorAc") && !has("DetectorDc") && e.levelAcDb !== null) return e.levelAcDb.toFixed(1) + " dB";
    if (e.levelDcDb !== null) return e.levelDcDb.toFixed(1) + " dB";
    return "";
  }
  function frequencyText(e) {
    return e.frequencyMHz !== null && e.kinds.includes("Scanner") ? e.frequencyMHz.toFixed(0) + " MHz" : "";
  }
  function moduleText(e) {
    return e.name ? e.module + " " + e.name : String(e.module);
  }
  function cyclesText(cps) {
    if (cps === null) return "–";
    if (cps <= 0) return "0/s";
    return cps >= 1 ? cps.toFixed(1) + "/s" : (1 / cps).toFixed(0) + " s/cycle";
  }

  const api = {
    Office,
    RateLimit,
    parseTopic,
    readEvent,
    readHealth,
    durationText,
    timeText,
    kindsText,
    levelText,
    frequencyText,
    moduleText,
    cyclesText,
    KIND_TEXT,
    SILENT_AFTER_MS,
  };
  if (typeof module !== "undefined" && module.exports) module.exports = api;
  else root.KestalOffice = api;
})(this);
