// An app reaches the device through the device's own HTTP API.
const APP_ID = "app.kelmo.clock";
const API = "http://127.0.0.1/api";

export async function loadSettings() {
  const response = await fetch(`${API}/apps/settings?app_id=${APP_ID}`);
  return (await response.json()).values;
}

export async function draw(...elements) {
  const body = JSON.stringify({application_name: APP_ID, elements});
  const response = await fetch(`${API}/display/draw`, {method: "POST", body});
  if (!response.ok) throw new Error(await response.text());
}
