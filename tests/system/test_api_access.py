"""Who may use the HTTP API: modes, the key, tokens, JavaScript apps and versions."""

import hashlib
import json
import re

import pytest

from api_client import openapi
from ble_central import connect_central
from wifi import ROUTER_ADDRESS, join_wifi

SETTINGS = "/ext/apps_data/web_server/access.json"
TOKENS = "/ext/apps_data/tokens/access.json"
KEY = "8675309042"
FORBIDDEN = (403, "Forbidden")
BAD_REQUEST = (400, "Bad Request")


def mint(device, name="script"):
    return device.api("POST", "access/tokens", {"name": name}).json


def tokens(device):
    return device.api("GET", "access/tokens").json["tokens"]


def using(credential):
    return {"headers": {"X-API-Token": credential} if credential else {}}


def test_admission_by_mode_interface_and_credential(device):
    join_wifi(device)
    device.shell("sysctl websrv_accesslog_level 3")
    token, revoked = mint(device)["token"], mint(device)["token"]
    device.api("DELETE", f"access/tokens/{revoked[:8]}")
    credentials = {"none": "", "key": KEY, "token": token, "wrong": "1234", "revoked": revoked,
                   "long": token + "x", "digest": hashlib.sha256(KEY.encode()).hexdigest()[:32]}
    everybody = set(credentials)

    def admits(way, credential):
        if way == "loopback":
            line = f'fetch -H "X-API-Token: {credential}" http://127.0.0.1/api/name'
            return '{"name":' in device.shell(line)
        status = device.api("GET", "name", port=way, expect=None, **using(credential)).status
        assert status in (200, 403)
        return status == 200

    for mode, over_wifi in [("disabled", set()), ("enabled", everybody), ("key", {"key", "token"})]:
        device.api("POST", "access", query={"mode": mode, "key": KEY})
        admitted = {way: {name for name, text in credentials.items() if admits(way, text)}
                    for way in ["http", "wifi_http", "loopback"]}
        assert admitted == {"http": {"none", "key", "token"}, "wifi_http": over_wifi,
                            "loopback": everybody}, mode
        assert device.api("GET", "access", port="wifi_http").json["mode"] == mode
        assert device.api("GET", "transport", port="wifi_http").json == {"type": "wifi"}
        for method, path in [("GET", "version"), ("GET", "/"), ("OPTIONS", "name")]:
            device.api(method, path, port="wifi_http")
    assert device.api("GET", "transport").json == {"type": "usb"}
    assert device.refusal("POST", "access?mode=enabled", port="wifi_http") == FORBIDDEN

    # A WebSocket has its credential and its version in the query.
    upgrade = {"Sec-WebSocket-Key": "a2V5", "X-API-Token": token}
    for query, status in [("", 403), (f"x-api-token={token}x", 403), (f"X-API-Token={token}", 101),
                          (f"x-api-sem-ver=28&x-api-token={KEY}", 405)]:
        device.api("GET", f"status/ws?{query}", headers=upgrade, port="wifi_http", expect=status)

    device.advance(100)
    log = device.console()
    assert "x-api-token=***" in log
    assert not any(secret in log for secret in [KEY, token, revoked])


def test_the_mode_and_the_key_are_checked_saved_and_read_back(device):
    assert device.api("GET", "access").body == b'{"mode":"disabled","key_valid":false}\n'
    for query in ["", "key=1234", "mode=open", "mode=key", "mode=key&key=123", "mode=key&key=12a4",
                  "mode=key&key=12345678901", "mode=enabled&key=", "mode=key&key=1234%00"]:
        assert device.refusal("POST", f"access?{query}") == BAD_REQUEST, query
    device.api("POST", "access?mode=enabled&key=12345678901")
    assert device.api("GET", "access").json == {"mode": "enabled", "key_valid": False}

    device.api("POST", "access?mode=key&key=0042")
    digest = hashlib.sha256(b"0042").hexdigest()
    assert json.loads(device.read(SETTINGS)) == {"access_mode": 2, "access_key": digest}

    for key, mode, report in [(digest, 2, "key"), ("0042", 2, "key"), ("x", 2, "disabled"),
                              (digest, 7, "disabled")]:
        device.write(SETTINGS, json.dumps({"access_mode": mode, "access_key": key}))
        device.power_cut()
        assert device.api("GET", "access").json == {"mode": report, "key_valid": key != "x"}
        device.api("GET", "name", expect=403 if key == "x" else 200, **using("0042"))

    device.shell(f"storage remove {SETTINGS}")
    device.shell(f"storage mkdir {SETTINGS}")
    assert device.refusal("POST", "access?mode=enabled") == (508, "Failed to save access settings")
    assert device.api("GET", "access").json["mode"] == "enabled"


def test_a_token_is_shown_once_and_its_holder_may_revoke_only_it(device):
    first, second, third = mint(device, 'é/€ "1"'), mint(device), mint(device)
    token = first.pop("token")
    assert first["name"] == 'é/€ "1"' and first["last_used_at"] == "0"
    assert (first["short_id"], first["display_id"]) == (token[:8], f"{token[:8]}…{token[-6:]}")
    assert tokens(device)[0] == first
    stored = device.read(TOKENS).decode()
    assert token not in stored and hashlib.sha256(token.encode()).hexdigest() in stored

    holder = using(token)
    listed = device.api("GET", "access/tokens", **holder).json["tokens"]
    assert int(listed[0]["last_used_at"]) >= int(first["created_at"])
    assert device.refusal("POST", "access/tokens", {"name": "x"}, **holder) == FORBIDDEN
    for path in ["access/tokens", "access/tokens/", f"access/tokens/{second['short_id']}"]:
        assert device.refusal("DELETE", path, **holder) == FORBIDDEN
    device.api("DELETE", f"access/tokens/{token[:8]}", **holder)
    assert device.refusal("GET", "name", **holder) == FORBIDDEN

    assert device.refusal("POST", "access/tokens", {"name": 1}) == BAD_REQUEST
    device.api("GET", "access/tokens/x", expect=404)
    for path in [f"access/tokens/{token[:8]}", "access/tokens//"]:
        device.api("DELETE", path, expect=404)
    device.api("DELETE", f"access/tokens/{second['short_id']}/")
    assert [entry["short_id"] for entry in tokens(device)] == [third["short_id"]]

    device.api("DELETE", "access/tokens")
    assert device.refusal("GET", "name", **using(third["token"])) == FORBIDDEN
    device.advance(30_000)
    assert json.loads(device.read(TOKENS)) == {"tokens": []}


def test_a_token_revoked_in_mid_request_gains_nothing(device):
    other = mint(device)["short_id"]
    for method in ["POST", "DELETE"]:
        token = mint(device)["token"]
        with device.open_api() as client:
            request = client.encode(method, "access/tokens", {"name": "heir"}, **using(token))
            client.socket.sendall(request[:-1])
            device.wait_until(lambda: tokens(device)[1]["last_used_at"] != "0")
            device.api("DELETE", f"access/tokens/{token[:8]}")
            client.socket.sendall(request[-1:])
            assert client.reply().error == FORBIDDEN
        assert [entry["short_id"] for entry in tokens(device)] == [other]


def test_a_full_store_survives_a_restart_and_a_damaged_one_loads_nothing(device):
    minted = []
    long_name = {"name": "n" * 15_000}
    while (reply := device.api("POST", "access/tokens", long_name, expect=None)).status == 200:
        minted.append(reply.json["token"])
    assert reply.error == (508, "Resource Limit Reached") and len(device.read(TOKENS)) > 32768
    device.power_cut()
    assert len(tokens(device)) == len(minted)
    device.api("GET", "name", **using(minted[-1]))

    stored = json.loads(device.read(TOKENS))["tokens"][:2]
    del stored[1]["owner"]
    device.write(TOKENS, json.dumps({"tokens": stored}))
    device.power_cut()
    assert tokens(device) == []
    device.wait_for_log(f"Incorrect data in '{TOKENS}': 'tokens[i].owner' must be a string")


def test_guessing_over_wifi_is_slowed_ever_more_until_a_right_credential(device):
    join_wifi(device)
    device.api("POST", "access", query={"mode": "key", "key": KEY})
    token = mint(device)["token"]

    def attempt(credential):
        return device.api("GET", "name", port="wifi_http", expect=None, **using(credential))

    def lockout_of(credential):
        reply = attempt(credential)
        assert reply.error == (429, "Too many wrong credentials, try again later")
        return int(reply.headers["Retry-After"])

    # Four are free, and neither a missing credential nor one too long to be right counts.
    for wrong in ["1234", "", token + "x", "5678", "", "0000", "9999"]:
        assert attempt(wrong).status == 403
    # The fifth wrong one locks even the key out, but not the owner's cable.
    assert attempt("4321").status == 403
    assert lockout_of(KEY) == lockout_of(token) == 1
    device.api("GET", "name", **using(KEY))
    assert attempt("").status == 403

    # The end of each delay lets one more guess in, which doubles it; the cap is an hour.
    waits = []
    while len(waits) < 13:
        device.advance(1000 * lockout_of("27182818"))
        assert attempt("27182818").status == 403
        waits.append(lockout_of(KEY))
    assert waits == [2 ** n for n in range(1, 12)] + [3600, 3600]
    device.advance(3_599_000)
    assert lockout_of(KEY) == 1
    device.advance(1000)
    assert attempt(KEY).status == 200

    # A right credential forgave the address.
    for wrong in ["1", "12", "123", "1234"]:
        assert attempt(wrong).status == 403
    assert attempt(token).status == 200
    log = device.console()
    assert log.count(f"Too many wrong credentials from {ROUTER_ADDRESS}: refusing its "
                     "credentials for 1 s") == 1
    assert log.count("refusing its credentials for 3600 s") == 2
    assert not any(secret in log for secret in [KEY, token, "27182818"])


def test_javascript_apps_reach_only_the_operations_marked_for_them(device):
    marked = {"headers": {"X-kelmostrip-fetch": "JS"}}
    for template, item in openapi()["paths"].items():
        for method in item.keys() - {"parameters"}:
            path = re.sub(r"\{.*\}", "kelmo", template)
            status = device.api(method.upper(), path, expect=None, **marked).status
            assert (status != 403) == item[method].get("x-js-apps", False), (method, path)
    for path in ["kelmosnapshot", "time/../storage/status", "time/%2e%2E/x"]:
        assert device.refusal("GET", path, **marked) == FORBIDDEN


def test_only_the_major_version_must_agree(device):
    incompatible = (405, "Incompatible API version")
    for version, outcome in [("27", (200, None)), ("27.99.x", (200, None)), ("28.0.0", incompatible),
                             ("0", incompatible), ("", BAD_REQUEST), ("abc", BAD_REQUEST),
                             ("283.1.0", BAD_REQUEST), ("27x", BAD_REQUEST)]:
        headers = {"X-API-Sem-Ver": version}
        assert device.refusal("GET", "name", headers=headers) == outcome, version
        assert device.api("GET", "version", headers=headers).body == b'{"api_semver":"27.14.0"}\n'
