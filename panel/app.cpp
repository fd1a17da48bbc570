// Start-up: the adapter from the command line or the environment, the trace, the cache, and the
// modal dialog.
#include "panel/app.h"

#include <iostream>

#include "capture/sim_picture.h"
#include "link/camera_link.h"
#include "link/device.h"
#include "link/register_map.h"
#include "panel/app_resources.h"
#include "panel/busy.h"
#include "panel/dialog.h"
#include "panel/message_box_sink.h"
#include "panel/picture_launcher.h"

CMyBrelin_ControllerApp::CMyBrelin_ControllerApp(int& argc, char** argv)
    : QApplication(argc, argv) {}

int CMyBrelin_ControllerApp::Run(const brelin::StartOptions& options) {
  // The per-user settings store (QSettings) is named after these: it keeps the folder the
  // profile file dialogs used last, and nothing else.
  setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  // Ties the window to the installed desktop entry, so the desktop shows the entry's icon and name.
  setDesktopFileName(QStringLiteral("brelin-controller"));
  // Message boxes and the About box show the program's icon too.
  setWindowIcon(brelin::ApplicationIcon());

  const brelin::DeviceOptions device{.device = options.device, .trace = options.trace};
  if (brelin::IsSimulated(brelin::ChosenDevice(device))) {
    // Settings shown are then the simulation's, not a camera's: say so where a user looks first.
    std::cerr << "brelin-controller: talking to the simulated camera, not a board; choose a board "
                 "with --device /dev/i2c-N or --device auto (or BRELIN_I2C_DEVICE)"
              << std::endl;
  }
  // On the simulated camera the picture window shows a simulated picture that follows the
  // camera's registers: they are published after every adapter call.
  std::unique_ptr<brelin::capture::SimRegisterBoard> board;
  brelin::OpenedDevice bus =
      brelin::OpenDevice(device, [&board](std::unique_ptr<brelin::Adapter> camera) {
        auto* simulated = dynamic_cast<brelin::SimulatedCamera*>(camera.get());
        if (simulated == nullptr) return camera;
        board = std::make_unique<brelin::capture::SimRegisterBoard>();
        camera.release();
        return std::unique_ptr<brelin::Adapter>(std::make_unique<brelin::capture::SimCameraFeed>(
            std::unique_ptr<brelin::SimulatedCamera>(simulated), *board));
      });
  brelin::MessageBoxSink boxes;
  std::unique_ptr<brelin::MessageSink> sink = bus.TracedMessages(boxes);
  brelin::RegisterCache cache;
  // The panel waits out every pause, on the simulated camera too.
  brelin::CameraLink link(*bus.adapter, bus.TracedPause(brelin::MakeResponsivePause()), *sink);
  brelin::RegisterSlots slots(link, cache);

  CMyBrelin_ControllerDlg dialog(slots, QString::fromStdString(bus.Describe()));
  if (options.address) dialog.SetStartAddress(*options.address);
  boxes.set_parent(&dialog);
  // Nothing of the picture is opened before it is asked for.
  brelin::PictureLauncher picture(dialog, dialog, *dialog.SystemMenu(),
                                  brelin::ChoosePictureSource(options.video, board.get()));
  if (options.picture) picture.ShowWhenPanelShows();
  dialog.DoModal();
  return 0;
}
