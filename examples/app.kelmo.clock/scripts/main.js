import {draw, loadSettings} from "./device.js";

const COLORS = ["#FFFFFFFF", "#FF0000FF", "#00FF00FF", "#0000FFFF"];

const settings = await loadSettings();
let color = Number(localStorage.getItem("color"));

function show() {
  const text = new Date().toTimeString().slice(0, settings.seconds ? 8 : 5);
  draw({
    id: "time", type: "text", text, font: "extra_large", color: COLORS[color],
    align: "center", x: 36, y: 8,
  }).catch(console.error);
}

function tick() {
  show();
  setTimeout(tick, 1000 - Date.now() % 1000);
}

listen("input", ({key, delta}) => {
  if (key !== "encoder") return;
  color = (color + delta + COLORS.length) % COLORS.length;
  localStorage.setItem("color", color);
  show();
});

tick();
