// PickView and PaneView.
#include "app/PickView.h"

#include "app/Controller.h"
#include "bench/BHelp.h"
#include "bench/ShownNames.h"
#include "foundation/Array.h"
#include "foundation/String.h"
#include "ux/core/UXGraphics.h"
#include "ux/core/UXMenu.h"
#include "ux/core/UXPainter.h"

namespace quorl {

// ---------------------------------------------------------------------------
// PickView

PickView::PickView() : noneLabel(String::withCString("Any")), choices(make<Array>()) {}

PickView::~PickView() = default;

void PickView::repaint() { setNeedsDisplayInRect(absoluteFrame()); }

void PickView::setChoices(Ref<Array> list) {
  choices = list ? std::move(list) : make<Array>();
  selection.reset();
  repaint();
}

void PickView::setSelection(Ref<String> value) {
  selection = std::move(value);
  repaint();
}

namespace {
// A choice as the picker and its menu show it: escaped once, as every view
// shows a name; nothing for none.
std::string shownOf(const Ref<String>& choice) { return std::string(chart::ShownName::of(chart::RawName(choice)).text()); }
}  // namespace

const Ref<String>& PickView::shownText() const { return selection ? selection : noneLabel; }

void PickView::mouseDown(UXEvent&) { openMenu(); }

void PickView::openMenu() {
  if (windowHandle == 0 || owner.expired()) return;
  auto menu = make<UXMenu>();
  UXMenuAction action;
  action.target = self<PickView>();
  action.function = [](const Ref<Object>& target, const Ref<UXMenuItem>& item) {
    staticCast<PickView>(target)->onPick(item);
  };
  // Each item shows its choice as drawn and keeps the choice itself, all
  // its bytes, in its subtitle, which no menu shows: the pick is the choice.
  const auto add = [&](const Ref<String>& choice) {
    menu->addItem(shownOf(choice).c_str(), action)->subtitle.assign(choice ? choice->view() : "");
  };
  add(noneLabel);
  for (uint32_t i = 0; i < choices->count(); i++) {
    if (Ref<String> choice = cast<String>(choices->get(i))) add(choice);
  }
  const UXRect a = absoluteFrame();
  menu->popUp(windowHandle, a.x(), a.y() + a.h());
}

void PickView::onPick(const Ref<UXMenuItem>& item) {
  Ref<String> picked;
  if (item && !item->title.empty()) {
    Ref<String> choice = String::withBytes(item->subtitle.data(), uint32_t(item->subtitle.size()));
    // Null none-label: nothing can equal it, so every choice is one.
    if (!noneLabel || !BHelp::same(choice, noneLabel)) picked = choice;
  }
  // Keep self alive: the owner may rebuild the pickers while handling the pick.
  Ref<PickView> keep = self<PickView>();
  setSelection(picked);
  if (Ref<Controller> controller = owner.lock()) controller->applyPick(tag, picked);
}

void PickView::drawRect(UXGraphics& g, UXRect) {
  const UXRect f = frame();
  const int16_t w = f.w(), h = f.h();
  UXPainter::fillRoundRectRGBA(g, UXRect(0, 0, w, h), 4, 178, 182, 190, 255);
  UXPainter::fillRoundRectRGBA(g, UXRect(1, 1, w - 2, h - 2), 3, 255, 255, 255, 255);
  g.drawTextRGBA(shownOf(shownText()).c_str(), 8, int16_t((h - 14) / 2), 30, 30, 34, 255, 12);
  const int16_t points[6] = {int16_t(w - 14), int16_t(h / 2 - 2), int16_t(w - 6),
                             int16_t(h / 2 - 2), int16_t(w - 10), int16_t(h / 2 + 3)};
  g.fillPolygonRGBA(points, 3, 90, 94, 102, 255);
}

Ref<String> PickView::description() const {
  const uint16_t values[2] = {uint16_t(tag), uint16_t(windowHandle)};
  return String::_classDescribe("PickView", values, 2, 0x03);
}

// ---------------------------------------------------------------------------
// PaneView

void PaneView::drawRect(UXGraphics& g, UXRect) {
  const UXRect f = frame();
  const int16_t w = f.w(), h = f.h();
  UXPainter::fillRoundRectRGBA(g, UXRect(0, 0, w, h), 7, 206, 209, 217, 255);
  UXPainter::fillRoundRectRGBA(g, UXRect(1, 1, w - 2, h - 2), 6, 248, 249, 251, 255);
  g.drawTextRGBA(title ? title : "", 10, 6, 90, 94, 104, 255, 11);
}

}  // namespace quorl
