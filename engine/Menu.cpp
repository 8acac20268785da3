/*
 * Routes one touch at a time to the buttons among a menu's children. create registers a listener
 * whose callbacks lead to the touch methods here. A touch is claimed if it begins on a usable
 * button; from then on the highlight follows the finger, and the button under it at release is
 * activated. tracking_ says that a touch is held, while selected_ may be null during it.
 */
#include "engine/Menu.h"

#include "engine/SceneManager.h"

namespace engine {

Ref<Menu> Menu::create(std::initializer_list<Ref<ImageButton>> buttons) {
  return create(std::vector<Ref<ImageButton>>(buttons));
}

Ref<Menu> Menu::create(const std::vector<Ref<ImageButton>>& buttons) {
  auto m = make<Menu>();
  for (const auto& b : buttons) m->addChild(b);
  m->listener_ = TouchListener::create();
  m->listener_->swallowTouches = true;
  // The callbacks hold a plain pointer: a Ref stored in the menu's own listener would be a cycle
  // that keeps the menu alive.
  Menu* raw = m.get();
  m->listener_->onTouchBegan = [raw](Touch* t, Event*) { return raw->touchBegan(t); };
  m->listener_->onTouchMoved = [raw](Touch* t, Event*) { raw->touchMoved(t); };
  m->listener_->onTouchEnded = [raw](Touch* t, Event*) { raw->touchEnded(t); };
  m->listener_->onTouchCancelled = [raw](Touch* t, Event*) { raw->touchCancelled(t); };
  SceneManager::instance().eventDispatcher().addTouchListener(m->listener_, raw);
  return m;
}

Menu::Menu() {
  Size win = SceneManager::instance().winSize();
  setIgnoreAnchorForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(win);
  setPosition(win.width / 2, win.height / 2);
  setCascadeOpacity(true);
}

Menu::~Menu() = default;

void Menu::setEnabled(bool on) {
  enabled_ = on;
  // tracking_ stays set, so the held touch still belongs to this menu until it ends or is
  // cancelled.
  if (!on && selected_) {
    selected_->unselected();
    selected_.reset();
  }
}

bool Menu::shownOnScreen() const {
  for (const Node* n = this; n; n = n->parent())
    if (!n->isVisible()) return false;
  return true;
}

ImageButton* Menu::buttonAt(Vec2 world) const {
  Vec2 local = convertToNodeSpace(world);
  const auto& kids = children();
  // Later children are drawn on top, so the search runs backwards.
  for (size_t i = kids.size(); i-- > 0;) {
    Node* c = kids[i].get();
    if (c->kind() != NodeKind::Button || !c->isVisible()) continue;
    auto* b = static_cast<ImageButton*>(c);
    if (b->isEnabled() && b->boundingBox().containsPoint(local)) return b;
  }
  return nullptr;
}

bool Menu::touchBegan(Touch* touch) {
  if (tracking_ || !enabled_ || !isRunning() || !shownOnScreen()) return false;
  ImageButton* b = buttonAt(touch->location());
  if (!b) return false;
  selected_ = Ref<ImageButton>(b);
  selected_->selected();
  tracking_ = true;
  return true;
}

void Menu::touchMoved(Touch* touch) {
  if (!tracking_) return;
  ImageButton* b = enabled_ ? buttonAt(touch->location()) : nullptr;
  if (b == selected_.get()) return;
  if (selected_) selected_->unselected();
  selected_ = Ref<ImageButton>(b);
  if (selected_) selected_->selected();
}

void Menu::touchEnded(Touch* touch) {
  // Settles the selection at the release point; lifting off every button leaves it null and
  // activates nothing.
  touchMoved(touch);
  tracking_ = false;
  Ref<ImageButton> b = std::move(selected_);
  if (!b) return;
  b->unselected();
  Ref<Menu> self(this);  // the callback may replace the whole screen
  if (enabled_) b->activate();
}

void Menu::touchCancelled(Touch*) {
  tracking_ = false;
  if (selected_) selected_->unselected();
  selected_.reset();
}

}  // namespace engine
