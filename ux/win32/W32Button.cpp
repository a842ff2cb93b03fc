// BUTTON controls (W32Button.h).
#include "ux/win32/W32Button.h"

#include "ux/core/UXNodeTree.h"
#include "ux/win32/W32ControlRules.h"

namespace quorl {

// Every kind starts from BS_PUSHBUTTON, which is zero, so the auto style that a checkbox or radio
// ORs in alone picks its type.
DWORD w32ButtonStyle(uint32_t kind) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;  // 0x50010000
  if (kind == kUXNodeCheckbox) style |= BS_AUTOCHECKBOX;
  if (kind == kUXNodeRadio) style |= BS_AUTORADIOBUTTON;
  return style;
}

HWND w32ButtonCreate(const W32Realize& r) {
  W32CreateArgs a = r.args(L"BUTTON", w32ButtonStyle(r.kind));
  const char* title = r.title();
  // Each "&" is doubled so the title shows literally, with no mnemonic, and a null title shows as
  // empty.
  const std::string shown = w32Literal(title ? title : "");
  a.text = shown.c_str();
  HWND control = w32CreateControl(a);
  w32Route(control, r);
  return control;
}

void w32ButtonSync(HWND control, const W32Realize& r, bool created) {
  // At creation the geometry and text come from the create arguments, so only the check state is
  // set then.
  if (!created) {
    w32Move(control, r.x, r.y, r.w, r.h);
    if (const char* title = r.title()) w32SyncText(control, w32Literal(title).c_str());
  }
  if (r.kind == kUXNodeCheckbox || r.kind == kUXNodeRadio) {
    WPARAM state = WPARAM(w32ToggleState(r.peer, r.kind));
    // The state is sent only when the control's check differs from the peer's.
    if (SendMessageW(control, BM_GETCHECK, 0, 0) != LRESULT(state)) SendMessageW(control, BM_SETCHECK, state, 0);
  }
}

}  // namespace quorl
