// The main dialog: the window around its controls, their data exchange and the control groups.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/busy.h"
#include "panel/control_ids.h"
#include "panel/data_exchange.h"

class QMenu;

namespace brelin {

class GainGroup;
class ShutterGroup;
class WhiteBalanceGroup;
class SharpnessDayNightGroup;
class MaintenanceGroup;
class ConsoleGroup;

}  // namespace brelin

// The main window: builds its controls (control_factory), owns their data exchange and rules
// (DataExchange, which is all the control groups see), runs the refresh (refresh.cpp), and keeps
// the window's own business: its menu, keys, the About box.
class CMyBrelin_ControllerDlg : public QDialog, public brelin::DataExchange {
  Q_OBJECT
 public:
  // adapter_name: one line for the About box on what the panel talks to.
  CMyBrelin_ControllerDlg(brelin::RegisterSlots& slots, QString adapter_name,
                          QWidget* parent = nullptr);
  ~CMyBrelin_ControllerDlg() override;

  // Initialises (pause, defaults, first refresh) and only then shows the window and runs it.
  int DoModal();
  // The bus address the start talks to instead of the default (--address).
  void SetStartAddress(std::uint8_t address) { start_address_ = address; }
  void InitDialog();
  void RefreshFromCamera() override;

  QMenu* SystemMenu() const { return system_menu_; }
  // The widget the controls lie on, at the layout's size (inside a scroll area of the window).
  QWidget* client() const { return client_; }
  void ShowAbout();
  // Opens the window menu at the focused control (Shift+F10, the Menu key).
  void ShowSystemMenuAtFocus();

 public Q_SLOTS:
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether a widget is one of the layout's controls, or lies inside one.
  bool IsControl(const QWidget* widget) const;

  brelin::RegisterSlots& slots_;
  QString adapter_name_;
  QIcon icon_;
  QWidget* client_ = nullptr;
  std::optional<std::uint8_t> start_address_;
  QMenu* system_menu_ = nullptr;

  std::unique_ptr<brelin::GainGroup> gain_;
  std::unique_ptr<brelin::ShutterGroup> shutter_;
  std::unique_ptr<brelin::WhiteBalanceGroup> white_balance_;
  std::unique_ptr<brelin::SharpnessDayNightGroup> picture_;
  std::unique_ptr<brelin::MaintenanceGroup> maintenance_;
  std::unique_ptr<brelin::ConsoleGroup> console_;
};
