#include "widgets/Menus.h"

#include "widgets/Forms.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <map>

// The bar on the form's menu frame, one action per command.
struct TMenuNative {
  QMenuBar* bar = nullptr;
  std::map<const TMenuItem*, QAction*> actions;
};

namespace {
QList<QKeySequence> KeysOf(TShortCut shortCut) {
  if (shortCut.key == 0) return {};
  QList<QKeySequence> keys = {QKeySequence(QString("Ctrl+") + QChar(shortCut.key))};
  // Ctrl and the key that carries plus unshifted, as on most keyboards.
  // And with Shift: Ctrl++ as a US keyboard types it (Ctrl+Shift+=).
  if (shortCut.key == '+') {
    keys.append(QKeySequence(Qt::ControlModifier | Qt::Key_Equal));
    keys.append(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Plus));
  }
  return keys;
}

void Show(QAction* action, const TMenuItem& item) {
  action->setText(QString::fromStdString(item.Caption()));
  action->setShortcuts(KeysOf(item.ShortCut()));
  action->setCheckable(item.Checked() || item.AutoCheck() || item.RadioItem());
  action->setChecked(item.Checked());
  action->setEnabled(item.Enabled());
}
}  // namespace

void TMainMenu::AttachNative(TForm& form) {
  native_ = new TMenuNative;
  // The form has its menu frame by now; the bar goes above the client area.
  QWidget* top = form.Handle()->parentWidget();
  native_->bar = new QMenuBar(top);
  top->layout()->setMenuBar(native_->bar);
  for (int i = 0; i < Items->Count(); ++i) {
    TMenuItem* menuItem = Items->Items(i);
    QMenu* menu = native_->bar->addMenu(QString::fromStdString(menuItem->Caption()));
    native_->actions[menuItem] = menu->menuAction();
    // Radio items of one group share an exclusive group: Qt draws them as radio marks.
    std::map<int, QActionGroup*> groups;
    for (int j = 0; j < menuItem->Count(); ++j) {
      TMenuItem* item = menuItem->Items(j);
      if (item->IsLine()) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString());
      // Shortcuts of the window, whichever of its controls has the focus.
      action->setShortcutContext(Qt::WindowShortcut);
      if (item->RadioItem()) {
        QActionGroup*& group = groups[item->GroupIndex()];
        if (group == nullptr) group = new QActionGroup(menu);
        group->addAction(action);
      }
      Show(action, *item);
      native_->actions[item] = action;
      const int command = item->Command();
      QObject::connect(action, &QAction::triggered, native_->bar, [this, action, command] {
        // Qt toggled the mark itself; the item says what it is.
        if (const TMenuItem* chosen = FindCommand(command)) action->setChecked(chosen->Checked());
        CommandChosen(command);
      });
    }
  }
  top->layout()->activate();
}

void TMainMenu::DetachNative() {
  if (native_ == nullptr) return;
  QWidget* top = native_->bar->window();
  if (top->layout() != nullptr) top->layout()->setMenuBar(nullptr);
  delete native_->bar;
  delete native_;
  native_ = nullptr;
  if (top->layout() != nullptr) top->layout()->activate();
}

void TMainMenu::UpdateNative(TMenuItem& item) {
  if (native_ == nullptr) return;
  const auto found = native_->actions.find(&item);
  if (found == native_->actions.end()) return;
  if (item.Parent() == Items) {
    found->second->setText(QString::fromStdString(item.Caption()));
    found->second->setEnabled(item.Enabled());
  } else {
    Show(found->second, item);
  }
}
