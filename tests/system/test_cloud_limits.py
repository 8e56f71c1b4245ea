"""The cloud link against strict and hostile brokers: the limits that each side sets, repeated and
kept requests, bad response topics, and brokers that fall silent or hang up."""

import re

import pytest

from cloud import ACCOUNT, Broker, Cloud, backend, connect_device
from device import REAL_TIMEOUT
from mqtt_peer import (CORRELATION_DATA, DISCONNECT, MAXIMUM_PACKET_SIZE, PINGREQ, PUBCOMP, PUBLISH,
                       PUBREC, RECEIVE_MAXIMUM, SERVER_KEEP_ALIVE, PeerBroker)

CLOSED = "MQTT Connection closed"
SESSION = f"sessions/{ACCOUNT['session_id']}"
REQUESTS = f"{SESSION}/down/v1/http-request"
REPLIES = f"{SESSION}/up/v1/http"
VERSION = b"GET /api/version HTTP/1.1\r\n\r\n"
OVERLOADED = b'{"error":"Resource Limit Reached"}\n'


def name_request(name):
    body = f'{{"name":"{name}"}}'
    return f"POST /api/name HTTP/1.1\r\nContent-Length: {len(body)}\r\n\r\n{body}".encode()


def times_of(device, text):
    return [int(time) for time in re.findall(rf"(?m)^(\d+) .*{text}", device.console())]


def online(broker):
    """The device's next session, once it has subscribed and announced itself."""
    session = broker.next_session()
    session.expect(PUBLISH, lambda packet: packet.topic.endswith(b"/presence"))
    return session


@pytest.fixture
def peer(device):
    with PeerBroker() as broker:
        connect_device(device, broker.url, ACCOUNT)
        yield broker


def ask(session, payload, packet_id, correlation, reply_to=REPLIES, **flags):
    session.publish(REQUESTS, payload, qos=2, packet_id=packet_id, response_topic=reply_to,
                    correlation_data=correlation, **flags)


def answers(session):
    return [packet.properties[CORRELATION_DATA] for packet in session.published(REPLIES)]


# Messages of QoS 2


def test_a_request_runs_once_and_its_exchange_ends_after_the_answer(peer):
    session = online(peer)
    ask(session, VERSION, 7, b"a")
    ask(session, VERSION, 7, b"a", dup=True)
    ask(session, VERSION, 7, b"a", dup=True)
    session.release(7)
    session.expect(PUBCOMP, lambda packet: packet.packet_id == 7)
    # Once complete, the same packet id carries a new message.
    ask(session, VERSION, 7, b"b")
    session.release(7)
    session.expect(PUBCOMP, lambda packet: packet.packet_id == 7)
    ask(session, VERSION, 8, b"c")
    session.release(8)
    session.expect(PUBCOMP, lambda packet: packet.packet_id == 8)

    assert answers(session) == [b"a", b"b", b"c"]
    kinds = [(packet.kind, packet.packet_id) for packet in session.packets
             if packet.kind in (PUBREC, PUBCOMP)]
    assert kinds.count((PUBREC, 7)) == 4 and kinds.count((PUBCOMP, 7)) == 2
    # The broker's PUBREL came long before the answer, and the PUBCOMP waited for that.
    first_answer = session.packets.index(session.published(REPLIES)[0])
    first_completion = next(index for index, packet in enumerate(session.packets)
                            if packet.kind == PUBCOMP)
    assert first_answer < first_completion


def test_the_device_states_how_much_it_takes_and_leaves_a_broker_that_sends_far_more(peer):
    session = online(peer)
    assert 1 <= session.connect.properties[RECEIVE_MAXIMUM] <= 32
    assert session.connect.properties[MAXIMUM_PACKET_SIZE] <= 256 * 1024

    # Messages that the broker never releases stay open, whatever their topic, and the device
    # keeps track of a few times the maximum that it asked for, but no more.
    nowhere = f"{SESSION}/down/v1/nothing"
    for packet_id in range(1, 257):
        session.publish(nowhere, b"x", qos=2, packet_id=packet_id)
    session.release(1)
    session.expect(PUBCOMP, lambda packet: packet.packet_id == 1)
    session.publish(nowhere, b"x", qos=2, packet_id=1000)
    assert not session.closed.wait(0.5)
    session.publish(nowhere, b"x", qos=2, packet_id=1001)
    assert session.expect(DISCONNECT).body[:1] == b"\x93"
    assert session.closed.wait(REAL_TIMEOUT)


def test_a_kept_request_is_not_run_again_by_a_new_session(device, tmp_path):
    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        cloud.adopt(device)
        cloud.send("http-request", name_request("Kept"), reply_to="http", qos=2, retain=True,
                   CorrelationData=b"kept")
        assert cloud.receive("http").payload.endswith(b'{"result":"OK"}\n')
        device.api("POST", "name", {"name": "Local"})

        device.api("PUT", "account/backend", backend(broker.url))
        cloud.wait_until_online()
        # An answer to the kept request would arrive first, and fail the check of correlation.
        cloud.settle()
        assert device.api("GET", "name").json == {"name": "Local"}
        assert "Retained request ignored" in device.console()


def test_a_request_whose_answer_cannot_go_out_is_refused_unseen(device, peer):
    session = online(peer)
    name = device.api("GET", "name").json
    bad_topics = [b"a/#", b"+", b"a+b/c", b"\xff", b"a\xc0\xafb", b"\xed\xa0\x80", b"a\0b",
                  b"tab\there", b"\xc2\x85", b"\xef\xbf\xbf"]
    for index, topic in enumerate(bad_topics):
        reply_to = f"{SESSION}/up/v1/".encode() + topic
        ask(session, name_request(f"Bad{index}"), 20 + index, b"x", reply_to=reply_to)
        session.release(20 + index)
    # The same broken topic outside the usual form, which the device takes whole.
    ask(session, name_request("Whole"), 40, b"x", reply_to=b"elsewhere/#")
    session.release(40)
    ask(session, VERSION, 41, b"good")
    session.release(41)
    session.expect(PUBCOMP, lambda packet: packet.packet_id == 41)

    assert answers(session) == [b"good"]
    own = rb"devices/\w+/up/v1/presence|sessions/s-1/up/v1/(state|http|kelmo/[\w/]+)"
    assert all(re.fullmatch(own, packet.topic) for packet in session.packets
               if packet.kind == PUBLISH)
    assert device.api("GET", "name").json == name
    assert not session.closed.is_set()


def test_a_burst_of_requests_is_answered_whole(device, tmp_path):
    # Mosquitto's own limit of messages in flight to a client stalls their delivery for good once
    # reached, so it is lifted; then it sends all at once, heedless of the device's maximum.
    with Broker(tmp_path, "allow_anonymous true\nmax_inflight_messages 0") as broker, \
            Cloud(broker) as cloud:
        cloud.adopt(device)
        requests = [VERSION, name_request("Burst"), b"GET /api/status HTTP/1.1\r\n\r\n"]
        for index in range(100):
            cloud.send("http-request", requests[index % 3], reply_to="burst", qos=2,
                       CorrelationData=b"%d" % index)
        replies = {int(reply.properties.CorrelationData): reply.payload
                   for reply in (cloud.receive("burst") for _ in range(100))}
        assert sorted(replies) == list(range(100))
        # What finds no room gets 508, and never silence.
        statuses = [reply[:13] for reply in replies.values()]
        assert set(statuses) <= {b"HTTP/1.1 200 ", b"HTTP/1.1 508 "}, statuses
        assert statuses.count(b"HTTP/1.1 200 ") >= 32, statuses
        cloud.settle()


def test_a_broker_that_keeps_to_the_receive_maximum_has_every_request_served(peer):
    session = online(peer)
    maximum = session.connect.properties[RECEIVE_MAXIMUM]
    # As many at once as the device allows, and each released at once: the device completes
    # them as it answers, and the broker sends the next in the room that each leaves.
    for index in range(3 * maximum):
        if index >= maximum:
            session.expect(PUBCOMP)
        ask(session, name_request(f"N{index}") if index % 2 else VERSION, index + 1, b"%d" % index)
        session.release(index + 1)
    for _ in range(maximum):
        session.expect(PUBCOMP)
    replies = session.published(REPLIES)
    assert sorted(answers(session)) == sorted(b"%d" % index for index in range(3 * maximum))
    assert all(reply.payload.startswith(b"HTTP/1.1 200 ") for reply in replies)


# The broker's limits


def test_the_device_keeps_to_the_limits_that_a_strict_broker_sets(device, tmp_path):
    options = "allow_anonymous true\nmax_keepalive 20\nmax_packet_size 3000"
    with Broker(tmp_path, options) as broker, Cloud(broker) as cloud:
        cloud.adopt(device)
        device.write("/ext/small.bin", bytes(range(100)) * 10)
        device.write("/ext/large.bin", bytes(4000))
        read = b"GET /api/storage/read?path=/ext/%s HTTP/1.1\r\n\r\n"
        large = cloud.http(read % b"large.bin")
        assert large.startswith(b"HTTP/1.1 508 ") and large.endswith(OVERLOADED)
        assert cloud.http(read % b"small.bin").endswith(bytes(range(100)) * 10)

        closes = device.console().count(CLOSED)
        pings = broker.log().count("Received PINGREQ from desk")
        device.advance(65_000)
        cloud.settle()
        assert device.console().count(CLOSED) == closes
        assert broker.log().count("Received PINGREQ from desk") >= pings + 3
        assert "oversize" not in broker.log() and "exceeded timeout" not in broker.log()


def test_a_message_larger_than_the_device_takes_is_kept_from_it(device, tmp_path):
    with Broker(tmp_path) as broker, Cloud(broker) as cloud:
        cloud.adopt(device)
        closes = device.console().count(CLOSED)
        cloud.send("http-request", b"x" * 270_000, reply_to="http", CorrelationData=b"1")
        cloud.send("kelmo/snapshot", b"{" * 300_000, retain=True)
        cloud.settle()
        # Kept, it would come with every new session.
        device.api("PUT", "account/backend", backend(broker.url))
        cloud.wait_until_online()
        device.advance(20_000)
        cloud.settle()
        assert device.console().count(CLOSED) == closes + 1


# Brokers that fall silent or hang up


def test_a_broker_that_stops_answering_pings_is_left(device):
    with PeerBroker({SERVER_KEEP_ALIVE: 5}, answers_pings=False) as broker:
        connect_device(device, broker.url, ACCOUNT)
        first = online(broker)
        device.wait_until(first.closed.is_set, timeout_ms=15_000, step_ms=250)
        assert [packet.kind for packet in first.packets].count(PINGREQ) == 1
        connected, left = times_of(device, "MQTT Connected")[0], times_of(device, "No answer")[0]
        assert 10_000 <= left - connected < 10_300
        online(broker)


def test_a_broker_that_hangs_up_on_every_session_is_tried_ever_more_slowly(device):
    with PeerBroker() as broker:
        broker.hang_up_after_subscribing = True
        connect_device(device, broker.url, ACCOUNT)
        device.wait_for_log(CLOSED, 4, timeout_ms=30_000, step_ms=200)
        times = times_of(device, CLOSED)
        waits = [later - earlier for earlier, later in zip(times, times[1:])]
        for wait, expected in zip(waits, [2000, 4000, 8000]):
            assert expected <= wait < expected + 1500, waits
