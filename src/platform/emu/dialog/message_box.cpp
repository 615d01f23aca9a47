// MessageBoxA: the host shows it; the model keeps what was shown.
#include "platform/emu/dialog.h"
#include "platform/emu/dialog/dialog_internal.h"

#include <cstdio>

namespace vorla::emu {
namespace {

struct MessageBoxState {
    MessageBoxHandler handler;
    std::vector<ShownMessageBox> shown;
};
MessageBoxState MessageBoxes;

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* body = text != nullptr ? text : "";
    const char* title = caption != nullptr ? caption : "Error";
    try {
        MessageBoxes.shown.push_back(ShownMessageBox{owner, body, title, type});
    } catch (...) {
        // Keeping it is for tests; showing it matters more.
    }
    if (MessageBoxes.handler) return MessageBoxes.handler(owner, body, title, type);
    std::fprintf(stderr, "vorla: %s: %s\n", title, body);
    return IDOK;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxes.handler = std::move(handler);
}

const std::vector<ShownMessageBox>& MessageBoxesShown() {
    return MessageBoxes.shown;
}

void detail::ResetMessageBoxes() {
    MessageBoxes = MessageBoxState{};
}

} // namespace vorla::emu
