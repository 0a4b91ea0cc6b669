/*
 * Delivers messages to window procedures. A window owned by the calling thread has its procedure
 * called directly. Otherwise the message is queued on the owner thread's queue, and the sender
 * waits on its own queue, meanwhile delivering messages sent to it, so two threads that send to
 * each other do not block forever. dispatchSentMessages is the receiving side and runs on the
 * owner thread.
 */
#include "platform/windows/message_sending.h"

#include <chrono>
#include <memory>

#include "platform/core/clock.h"
#include "platform/windows/message_queue.h"
#include "platform/windows/window_manager.h"

namespace tavrin::platform {

void dispatchSentMessages() {
    const auto queue = currentThreadQueue();
    while (const auto sent = queue->takeSent()) {
        const auto record = findWindow(sent->message.hwnd);
        // A window that is gone or has no procedure ends the message as Abandoned, so its sender
        // stops waiting.
        if (!record || record->procedure == nullptr) {
            MessageQueue::finish(sent, SentMessage::Abandoned);
            continue;
        }
        const MSG& m = sent->message;
        // The result is written before finish, so a sender that sees Done reads it.
        sent->result = record->procedure(m.hwnd, m.message, m.wParam, m.lParam);
        MessageQueue::finish(sent, SentMessage::Done);
    }
}

bool sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                 uint32_t timeoutMs) {
    result = 0;
    const auto record = findWindow(window);
    if (!record || record->procedure == nullptr) {
        return false;
    }
    // The owner thread calls the procedure directly, with no queue and no timeout.
    if (record->ownerThread == GetCurrentThreadId()) {
        result = record->procedure(window, message, wParam, lParam);
        return true;
    }
    const auto receiver = queueOfThread(record->ownerThread);
    if (!receiver) {
        return false;
    }
    const auto own = currentThreadQueue();
    auto sent = std::make_shared<SentMessage>();
    sent->message = MSG{window, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
    sent->sender = own;
    if (!receiver->send(sent)) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const uint32_t wait = left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
        // A message that is being handled is waited for in short steps to
        // its end, whatever the deadline.
        if (own->waitForReply(sent, wait > 0 ? wait : 20)) {
            break;
        }
        dispatchSentMessages();  // a message sent to us in turn
        // withdraw succeeds only while the message is still Pending; a Running one keeps the loop
        // waiting until it is Done.
        if (Clock::now() >= deadline && receiver->withdraw(sent)) {
            return false;
        }
    }
    // An Abandoned message fails with result 0.
    if (sent->state.load() != SentMessage::Done) {
        return false;
    }
    result = sent->result;
    return true;
}

}  // namespace tavrin::platform

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A failed send yields 0, which cannot be told apart from a procedure that returned 0.
    tavrin::platform::sendMessage(window, message, wParam, lParam, result);
    return result;
}
