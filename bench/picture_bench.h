// The picture window's part of brelin-bench: the simulated picture at 720x576, 25 frames a
// second, in the panel's process; what each frame costs, how late it reaches the screen, and the
// longest gap between frames shown while the panel runs Connect.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin::bench {

struct PictureFigures {
  bool complete = false;
  double seconds = 0;
  long frames = 0;
  double shown_fps = 0;
  double latency_mean_ms = 0;  // capture (the frame's due time) to the end of its paint
  double latency_max_ms = 0;
  double process_cpu_per_frame_ms = 0;  // every thread: the frame's copy, the figures, the paint
  double ui_cpu_per_frame_ms = 0;       // the user-interface thread alone
  double scene_ms = 0;    // drawing the simulated scene anew (only after a register change)
  double convert_ms = 0;  // a 720x576 YUYV frame to RGB and luma, and its figures
  int connects = 0;
  double connect_wall_ms = 0;  // the slowest Connect while the picture runs
  double connect_gap_ms = 0;   // the longest gap between two frames shown during a Connect
  long connect_frames = 0;     // frames shown during the slowest Connect
};

// Runs inside the dialog's modal run; opens and closes a picture window of the dialog's own.
PictureFigures MeasurePicture(CMyBrelin_ControllerDlg& dialog);

void PrintPicture(const PictureFigures& figures);
// Prints each of the picture's targets; true when all are met and the runs did their work.
bool MeetsPictureTargets(const PictureFigures& figures);

}  // namespace brelin::bench
