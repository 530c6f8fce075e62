// Parses the messages of a file with node-hl7-client and reads eight fields of
// each; prints the rate in messages per second and the number of characters
// read. Messages are separated by a line feed. The module is looked up in the
// folder named by the second argument (its node_modules).
'use strict';
const fs = require('fs');
const path = require('path');
const { Message } = require(path.join(process.argv[3], 'node_modules', 'node-hl7-client'));

const messages = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((m) => m.length > 0);
const fields = ['MSH.9.1', 'MSH.9.2', 'MSH.10', 'PID.3.1', 'PID.5.1', 'PID.5.2', 'PID.7', 'PV1.3.1'];

function run(list) {
  let total = 0;
  for (const text of list) {
    const message = new Message({ text });
    for (const field of fields)
      total += message.get(field).toString().length;
  }
  return total;
}

const start = process.hrtime.bigint();
const total = run(messages);
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log((messages.length / seconds).toFixed(1) + ' ' + total);
