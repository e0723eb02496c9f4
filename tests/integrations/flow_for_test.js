// Writes the example flow as the test deploys it: the panel, its peer port and the
// broker moved to the test's ports, and what the flow's outputs emit written to
// files, one "topic|payload" line per message.
//   node flow_for_test.js EXAMPLE OUT RESULTS_DIR PANEL_PORT PEER_PORT BROKER_PORT
"use strict";
const fs = require("fs");
const path = require("path");

const [example, out, results, panelPort, peerPort, brokerPort] = process.argv.slice(2);
const flow = JSON.parse(fs.readFileSync(example, "utf8"));

function only(type) {
    const found = flow.filter(n => n.type === type);
    if (found.length === 0)
        throw new Error(`the example flow has no ${type} node`);
    return found;
}

for (const n of only("tcp request")) {
    n.server = "127.0.0.1";
    n.port = panelPort;
}
for (const n of only("tcp in"))
    n.port = peerPort;
for (const n of only("mqtt-broker")) {
    n.broker = "127.0.0.1";
    n.port = brokerPort;
}

// Each node whose output the test reads: by what it does, so the check follows the
// example's wiring rather than its layout.
const byFunction = text => {
    const found = flow.find(n => n.type === "function" && n.func.includes(text));
    if (!found)
        throw new Error(`the example flow has no function node holding ${text}`);
    return found;
};
const tcpRequestAfter = fn => flow.find(n => n.id === fn.wires[0][0] && n.type === "tcp request");
const observed = {
    "set-answers": tcpRequestAfter(byFunction("SetValue;")),
    "parsed": byFunction("GetValueResponse"),
    "buttons": only("tcp in")[0],
    "values": only("mqtt in").find(n => n.topic.endsWith("/value/+")),
};
const tab = flow.find(n => n.type === "tab").id;
for (const [name, node] of Object.entries(observed)) {
    if (!node)
        throw new Error(`the example flow has no node for ${name}`);
    const template = {id: `test.${name}.line`, type: "template", z: tab, name: "", field: "payload",
                      fieldType: "msg", format: "handlebars", syntax: "mustache",
                      template: "{{{topic}}}|{{{payload}}}", output: "str", x: 0, y: 0,
                      wires: [[`test.${name}.file`]]};
    const file = {id: `test.${name}.file`, type: "file", z: tab, name: "",
                  filename: path.join(results, `${name}.txt`), filenameType: "str", appendNewline: true,
                  createDir: false, overwriteFile: "false", encoding: "none", x: 0, y: 0, wires: [[]]};
    node.wires[0].push(template.id);
    flow.push(template, file);
}
fs.writeFileSync(out, JSON.stringify(flow, null, 4));
// The injects the test presses, by what they start.
const injectInto = target => flow.find(n => n.type === "inject" && n.wires[0].includes(target.id)).id;
const mqttOut = suffix => flow.find(n => n.type === "mqtt out" && n.topic.endsWith(suffix));
console.log(`set=${injectInto(byFunction("SetValue;"))}`);
console.log(`get=${injectInto(byFunction("GetValue;"))}`);
console.log(`mqttset=${injectInto(mqttOut("/set/Speed"))}`);
console.log(`press=${injectInto(mqttOut("/press/1"))}`);
