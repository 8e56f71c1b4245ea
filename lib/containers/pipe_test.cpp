#include "lib/containers/pipe.h"
#include "lib/toolbox/get_line.h"
#include "tests/support/firmware_test.h"

namespace {

struct Pipe {
    explicit Pipe(size_t capacity) : Pipe{pipe_alloc(capacity, 1)} {}
    explicit Pipe(PipeSideBundle sides) : alice{sides.alices_side}, bob{sides.bobs_side} {}

    PipeSidePtr alice;
    PipeSidePtr bob;
};

std::string receive(const PipeSidePtr& side, size_t length) {
    std::string text(length, '\0');
    text.resize(pipe_receive(side.get(), text.data(), length));
    return text;
}

FIRMWARE_TEST(Pipe, ALongSendFollowsTheReaderAndEndsWhenItLeaves) {
    Pipe pipe{4};
    vesk::Thread reader{"Reader", 1024, [&] {
                            EXPECT_EQ(receive(pipe.bob, 12), "abcdefghijkl");
                            pipe.bob.reset();
                        }};
    reader.start();
    const vesk::Deadline deadline{150};
    EXPECT_EQ(pipe_send(pipe.alice.get(), "abcdefghijklmnopqrstuvwxyz", 26), 16u);
    EXPECT_FALSE(deadline.expired());
}

FIRMWARE_TEST(Pipe, WhatWasSentBeforeABreakStillArrives) {
    Pipe pipe{16};
    vesk::EventLoop loop;
    pipe_attach_to_event_loop(pipe.alice.get(), loop.handle());
    pipe_set_callback_context(pipe.alice.get(), &loop);
    pipe_set_broken_callback(pipe.alice.get(), [](PipeSide*, void* context) {
        static_cast<vesk::EventLoop*>(context)->stop();
    });
    vesk::Thread writer{"Writer", 1024, [&] {
                            pipe_send(pipe.bob.get(), "bye", 3);
                            pipe.bob.reset();
                        }};
    writer.start();
    loop.run();
    pipe_detach_from_event_loop(pipe.alice.get());

    EXPECT_EQ(pipe_state(pipe.alice.get()), PipeStateBroken);
    EXPECT_EQ(receive(pipe.alice, 10), "bye");
    EXPECT_EQ(receive(pipe.alice, 10), "");
}

FIRMWARE_TEST(Pipe, InAnInterruptASendWritesWhatFits) {
    const Pipe pipe{4};
    size_t sent = 0;
    test::in_interrupt([&] { sent = pipe_send(pipe.alice.get(), "abcdef", 6); });
    EXPECT_EQ(sent, 4u);
}

FIRMWARE_TEST(Pipe, ServesAsStandardInputAndOutput) {
    const Pipe pipe{64};
    const std::string_view typed = "1234567\r12345678\r\nok\rab\3\4cd";
    pipe_send(pipe.bob.get(), typed.data(), typed.size());
    pipe_close(pipe.bob.get());

    const GetLineResult expected[] = {
        {GetLineErrorNone, "1234567"}, {GetLineErrorTooLong}, {GetLineErrorNone, "ok"},
        {GetLineErrorInterrupt},       {GetLineErrorEOF},     {GetLineErrorEOF},
    };
    vesk::Thread reader{"Reader", 1024, [&] {
                            pipe_install_as_stdio(pipe.alice.get());
                            for (const auto& [error, line] : expected) {
                                const GetLineResult result = get_line(8);
                                EXPECT_EQ(result.error, error);
                                EXPECT_EQ(result.line, line);
                            }
                        }};
    reader.start();
    reader.join();
    EXPECT_EQ(receive(pipe.bob, 64), "1234567\r12345678\r\nok\rabcd");
}

} // namespace
