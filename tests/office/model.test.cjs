// The office page's rules without a browser: what a message means, what a bad one does, what
// counts as silent and sorts first, and how alarms are rate-limited.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const K = require(process.env.OFFICE_MODEL);

const event = (record, state, more = {}) =>
  JSON.stringify(
    Object.assign(
      { post: "gate", record, state, module: 1, name: "Gate", startTime: 1000 + record, kinds: ["DetectorDc"] },
      more,
    ),
  );
const online = (link = {}) =>
  JSON.stringify({ post: "gate", status: "online", time: "", behind: 0, link: Object.assign({ up: true, line: "Link: up" }, link) });

test("an event alarms once, when it is first heard open; its close and repeats do not", () => {
  const o = new K.Office();
  const t = "kestal/v1/gate/events/1";
  assert.strictEqual(o.receive(t, event(1, "open"), 0).length, 1);
  assert.strictEqual(o.receive(t, event(1, "open"), 1).length, 0);
  assert.strictEqual(o.receive(t, event(1, "closed", { duration: 5 }), 2).length, 0);
  assert.strictEqual(o.receive(t, event(1, "open"), 3).length, 0); // a late repeat does not reopen
  const p = o.posts.get("gate");
  assert.deepStrictEqual([K.Office.openEvents(p).length, K.Office.closedEvents(p).length], [0, 1]);
  // An event first heard closed (a backlog) raises nothing.
  assert.strictEqual(o.receive(t, event(2, "closed", { duration: 1 }), 4).length, 0);
  // The same record number with another start is another event (a log started again).
  assert.strictEqual(o.receive(t, event(1, "open", { startTime: 5000 }), 5).length, 1);
});

test("the retained list fills a post without raising alarms", () => {
  const o = new K.Office();
  const list = JSON.stringify({ post: "gate", events: [JSON.parse(event(3, "open")), JSON.parse(event(2, "closed", { duration: 9 }))] });
  assert.strictEqual(o.receive("kestal/v1/gate/recent", list, 0).length, 0);
  assert.strictEqual(o.posts.get("gate").events.size, 2);
  // Heard again live, the open one is no new alarm.
  assert.strictEqual(o.receive("kestal/v1/gate/events/1", event(3, "open"), 1).length, 0);
});

test("what is no message of this form is counted and changes nothing", () => {
  const o = new K.Office();
  const bad = [
    ["kestal/v1/gate/events/1", "not json"],
    ["kestal/v1/gate/events/1", "[1,2]"],
    ["kestal/v1/gate/events/1", "null"],
    ["kestal/v1/gate/events/1", JSON.stringify({ record: "1", startTime: 1, state: "open", module: 1 })],
    ["kestal/v1/gate/events/1", JSON.stringify({ record: 1, startTime: 1, state: "opened", module: 1 })],
    ["kestal/v1/gate/health", JSON.stringify({ status: "maybe" })],
    ["kestal/v1/gate/recent", JSON.stringify({ events: "none" })],
    ["kestal/v2/gate/health", online()],
    ["kestal/v1//health", online()],
    ["other/v1/gate/health", online()],
  ];
  for (const [topic, payload] of bad) o.receive(topic, payload, 0);
  assert.strictEqual(o.ignored, bad.length);
  assert.strictEqual(o.posts.size, 0);
  // Fields of the wrong type are dropped, not shown.
  o.receive("kestal/v1/gate/events/1", event(1, "open", { name: { toString: 1 }, levelDcDb: "9", kinds: ["Gsm", 5] }), 0);
  const e = [...o.posts.get("gate").events.values()][0];
  assert.deepStrictEqual([e.name, e.levelDcDb, e.kinds], ["", null, ["Gsm"]]);
});

test("offline and silent posts sort first, then a link down, then alarms, then the rest", () => {
  const o = new K.Office();
  const min = 60 * 1000;
  o.receive("kestal/v1/a-quiet/health", online(), 10 * min);
  o.receive("kestal/v1/b-alarm/health", online(), 10 * min);
  o.receive("kestal/v1/b-alarm/events/1", event(1, "open"), 10 * min);
  o.receive("kestal/v1/c-down/health", online({ up: false }), 10 * min);
  o.receive("kestal/v1/d-stalled/health", online({ stalledSeconds: 4 }), 10 * min);
  o.receive("kestal/v1/e-silent/health", online(), 10 * min - K.SILENT_AFTER_MS - 1);
  o.receive("kestal/v1/f-gone/health", JSON.stringify({ post: "f-gone", status: "offline" }), 10 * min);
  const words = o.sorted(10 * min).map((x) => x.post.name + " " + x.state.word);
  assert.deepStrictEqual(words, [
    "e-silent SILENT",
    "f-gone OFFLINE",
    "c-down LINK DOWN",
    "d-stalled LINK DOWN",
    "b-alarm ALARM",
    "a-quiet ONLINE",
  ]);
  // A health two minutes old is not yet silent; a fresh one ends the silence.
  assert.strictEqual(K.Office.state(o.posts.get("a-quiet"), 10 * min + K.SILENT_AFTER_MS).word, "ONLINE");
  o.receive("kestal/v1/e-silent/health", online(), 10 * min);
  assert.strictEqual(K.Office.state(o.posts.get("e-silent"), 10 * min).word, "ONLINE");
});

test("alerts go out at most once an interval, gathering what came meanwhile", () => {
  const fired = [];
  let pending = null;
  const limit = new K.RateLimit(
    1000,
    (list) => fired.push(list.slice()),
    (f, ms) => (pending = { f, ms }),
  );
  limit.add(["a"], 0);
  limit.add(["b"], 100);
  limit.add(["c"], 900);
  assert.deepStrictEqual(fired, [["a"]]);
  assert.strictEqual(pending.ms, 900);
  pending.f();
  assert.deepStrictEqual(fired, [["a"], ["b", "c"]]);
  limit.add(["d"], 1500); // within the interval of the gathered one, sent at 1000
  assert.strictEqual(pending.ms, 500);
  pending.f();
  limit.add(["e"], 5000);
  assert.deepStrictEqual(fired, [["a"], ["b", "c"], ["d"], ["e"]]);
});

test("texts as the console writes them", () => {
  assert.strictEqual(K.durationText(3725), "01:02:05");
  assert.strictEqual(K.durationText(2 * 86400 + 61), "2d 00:01:01");
  assert.strictEqual(K.kindsText(["NoConnect"]), "NO CONNECT");
  assert.strictEqual(K.kindsText(["Scanner", "Bluetooth"]), "SA BL-TOOTH");
  const sa = K.readEvent(JSON.parse(event(1, "open", { kinds: ["Scanner"], frequencyMHz: 433.92, levelScannerDb: 31.57, levelDcDb: 2 })));
  assert.deepStrictEqual([K.frequencyText(sa), K.levelText(sa)], ["434 MHz", "31.6 dB"]);
  assert.strictEqual(K.cyclesText(0.25), "4 s/cycle");
  assert.strictEqual(K.cyclesText(0), "0/s");
});
