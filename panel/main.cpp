// brelin-controller: the settings panel of the camera.
#include "panel/app.h"

int main(int argc, char** argv) {
  CMyBrelin_ControllerApp app(argc, argv);
  return app.Run();
}
