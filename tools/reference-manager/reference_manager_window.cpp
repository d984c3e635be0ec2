#include "reference_manager_window.h"

#include "listener_settings.h"

#include <blapi.h>

namespace {

const char kNoteClass[] = "BrimletManagerNote";
const char kTitle[] = "Brimlet Manager (reference)";

// The window's own menu commands, apart from the listener toggles of blapi.h.
enum : WORD {
  kMenuSetup = 0x9001,
  kMenuCustom = 0x9002,
  kMenuShowLog = 0x9003,
  kMenuResetComm = 0x9004,
  kMenuExit = 0x9005,
};

// Posted to itself after answering an accepted quit, so that the reply reaches the caller before
// the window goes away.
const UINT kCloseNowMessage = WM_APP + 1;
const UINT_PTR kCloseTimer = 1;

// Replies of the commands whose reply the library ignores: nonzero, so that a test can tell a
// handled command from the 0 that a send to a window that has gone away gives.
const DWORD kDone = 1;

// The control inside the note window that holds its text.
const int kNoteText = 1;

HMENU BuildMenu(HMENU* listenerMenu) {
  HMENU manager = CreatePopupMenu();
  AppendMenuA(manager, MF_STRING, kMenuSetup, "&Setup...");
  AppendMenuA(manager, MF_STRING, kMenuCustom, "&Custom...");
  AppendMenuA(manager, MF_STRING, kMenuShowLog, "Show &log");
  AppendMenuA(manager, MF_STRING, kMenuResetComm, "&Reset communications");
  AppendMenuA(manager, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(manager, MF_STRING, kMenuExit, "E&xit");

  HMENU listeners = CreatePopupMenu();
  for (int i = 0; i < kListenerCount; ++i) {
    const ListenerInfo& info = InfoOf(static_cast<Listener>(i));
    AppendMenuA(listeners, MF_STRING, info.toggleId, info.valueName);
  }

  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(manager), "&Manager");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(listeners), "&Listeners");
  *listenerMenu = listeners;
  return bar;
}

bool RegisterClasses(HINSTANCE instance, WNDPROC managerProcedure) {
  WNDCLASSA manager = {};
  manager.lpfnWndProc = managerProcedure;
  manager.hInstance = instance;
  manager.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  manager.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  manager.lpszClassName = MANAGER_WINDOW_CLASS;

  WNDCLASSA note = manager;
  note.lpfnWndProc = DefWindowProcA;
  note.lpszClassName = kNoteClass;
  return RegisterClassA(&manager) != 0 && RegisterClassA(&note) != 0;
}

}  // namespace

ReferenceManagerWindow::ReferenceManagerWindow(const Behaviour& behaviour,
                                               const LaunchSwitches& switches,
                                               const ManagerLog& log, InstanceMark& mark)
    : behaviour_(behaviour),
      switches_(switches),
      log_(log),
      mark_(mark),
      commandsSeen_(behaviour.earlierCommands),
      menuIdsSeen_(behaviour.earlierMenuIds) {}

bool ReferenceManagerWindow::Create(HINSTANCE instance, int show) {
  instance_ = instance;
  if (!RegisterClasses(instance, Procedure)) {
    return false;
  }
  for (int i = 0; i < kListenerCount; ++i) {
    listenerOn_[i] = ReadListenerFlag(static_cast<Listener>(i)) != 0;
  }
  HMENU menu = BuildMenu(&listenerMenu_);
  HWND window = CreateWindowExA(0, MANAGER_WINDOW_CLASS, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 420, 220, nullptr, menu, instance, this);
  // Stamped as soon as the window exists, before anything is written: the moment from which
  // FindWindowA can see it.
  LONGLONG created = PerformanceCounterNow();
  if (window == nullptr) {
    DestroyMenu(menu);
    return false;
  }
  log_.Write("window-created", created,
             "hwnd=" + Hex(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window))));
  for (int i = 0; i < kListenerCount; ++i) {
    CheckMenuItem(listenerMenu_, InfoOf(static_cast<Listener>(i)).toggleId,
                  MF_BYCOMMAND | (listenerOn_[i] ? MF_CHECKED : MF_UNCHECKED));
  }
  ShowWindow(window, show);
  UpdateWindow(window);
  return true;
}

int ReferenceManagerWindow::RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 1;
}

LRESULT CALLBACK ReferenceManagerWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* self = static_cast<ReferenceManagerWindow*>(create->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ReferenceManagerWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT ReferenceManagerWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case MANAGER_API_MESSAGE:
      return OnApiMessage(wParam, lParam);
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return 0;
    case WM_TIMER:
      if (wParam == kCloseTimer) {
        KillTimer(window_, kCloseTimer);
        CloseNow();
      }
      return 0;
    case kCloseNowMessage:
    case WM_CLOSE:
      CloseNow();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

DWORD ReferenceManagerWindow::UsualReply(WPARAM command, QuitMode quit) const {
  switch (command) {
    case CMD_STATUS:
      return MANAGER_ACK;
    case CMD_QUIT:
      return quit == QuitMode::kAccept ? MANAGER_ACK : 0;
    case CMD_SYNC_STATUS:
      return 0;  // idle: this manager never synchronises anything
    case CMD_RESET_COMM:
    case CMD_CUSTOM_DLG:
    case CMD_SETUP_DLG:
    case CMD_SHOW_LOG:
    case CMD_FILE_LINK:
      return kDone;
    case CMD_REFRESH_CONDUITS:
      return 0;  // handed back to the caller as its result: BL_OK
    default:
      return 0;
  }
}

LRESULT ReferenceManagerWindow::OnApiMessage(WPARAM command, LPARAM argument) {
  // Counted on arrival, before anything can hold it: a held or late occurrence counts too.
  unsigned long long occurrence = ++commandsSeen_[static_cast<DWORD>(command)];
  std::string fields = "cmd=" + Decimal(static_cast<DWORD>(command)) +
                       " lparam=" + Hex(static_cast<DWORD>(argument));
  if (behaviour_.hangsOnCommand && command == behaviour_.hangCommand &&
      behaviour_.hangCommandWhen.Include(occurrence)) {
    Hang(fields);
  }
  if (behaviour_.exitsOnCommand && command == behaviour_.exitCommand &&
      behaviour_.exitCommandWhen.Include(occurrence)) {
    ExitUnanswered(fields);
  }
  AnswerLate(command, occurrence, fields);
  // Outside the quit mode's occurrences a quit is accepted, as a well-behaved manager does.
  QuitMode quit = behaviour_.quitWhen.Include(occurrence) ? behaviour_.quit : QuitMode::kAccept;
  DWORD reply = UsualReply(command, quit);
  auto chosen = behaviour_.replies.find(static_cast<DWORD>(command));
  if (chosen != behaviour_.replies.end() && chosen->second.when.Include(occurrence)) {
    reply = chosen->second.value;
  }
  log_.Write("message", fields + " reply=" + Hex(reply));
  if (command == CMD_QUIT) {
    // Whether the window closes is the quit mode's alone; a reply chosen for CMD_QUIT changes
    // only what the caller is told.
    if (quit != QuitMode::kRefuse) {
      CloseAfterQuit();
    }
  } else {
    Act(command, argument);
  }
  return static_cast<LRESULT>(reply);
}

void ReferenceManagerWindow::Act(WPARAM command, LPARAM argument) {
  std::string value = Hex(static_cast<DWORD>(argument));
  switch (command) {
    case CMD_CUSTOM_DLG:
      ShowNote("Custom", "Custom settings");
      break;
    case CMD_SETUP_DLG:
      ShowNote("Setup", "Manager setup");
      break;
    case CMD_SHOW_LOG:
      ShowNote("Log", "Log " + value);
      break;
    case CMD_FILE_LINK:
      ShowNote("File link", "File link " + value);
      break;
    default:
      break;  // status, sync status, reset and refresh change nothing that can be seen
  }
}

void ReferenceManagerWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  WORD id = LOWORD(wParam);
  unsigned long long occurrence = ++menuIdsSeen_[id];
  std::string fields =
      "wparam=" + Hex(static_cast<DWORD>(wParam)) + " lparam=" + Hex(static_cast<DWORD>(lParam));
  if (behaviour_.hangsOnMenuId && id == behaviour_.hangMenuId &&
      behaviour_.hangMenuIdWhen.Include(occurrence)) {
    Hang(fields);
  }
  if (behaviour_.exitsOnMenuId && id == behaviour_.exitMenuId &&
      behaviour_.exitMenuIdWhen.Include(occurrence)) {
    ExitUnanswered(fields);
  }
  Listener listener;
  if (ListenerOfToggle(id, &listener)) {
    ToggleListener(listener, wParam, occurrence);
    return;
  }
  log_.Write("command", fields);
  switch (id) {
    case kMenuSetup:
      Act(CMD_SETUP_DLG, 0);
      break;
    case kMenuCustom:
      Act(CMD_CUSTOM_DLG, 0);
      break;
    case kMenuShowLog:
      Act(CMD_SHOW_LOG, 0);
      break;
    case kMenuExit:
      PostMessageA(window_, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void ReferenceManagerWindow::ToggleListener(Listener listener, WPARAM wParam,
                                            unsigned long long occurrence) {
  const ListenerInfo& info = InfoOf(listener);
  // The stored flag, read now, is the listener's state: a flag changed behind the manager's back
  // counts as it stands. Any nonzero flag means on.
  DWORD was = ReadListenerFlag(listener);
  DWORD now = was != 0 ? 0 : 1;
  listenerOn_[listener] = now;
  std::string stored = "no";
  if (behaviour_.storesToggle[listener] || !behaviour_.noStoreWhen.Include(occurrence)) {
    LONG result = StoreListenerFlag(listener, now);
    stored = result == ERROR_SUCCESS ? "yes" : "error-" + Decimal(static_cast<DWORD>(result));
  }
  log_.Write("toggle", "wparam=" + Hex(static_cast<DWORD>(wParam)) + " listener=" + info.valueName +
                           " was=" + Hex(was) + " now=" + Hex(now) + " stored=" + stored);
  CheckMenuItem(listenerMenu_, info.toggleId, MF_BYCOMMAND | (now ? MF_CHECKED : MF_UNCHECKED));
  InvalidateRect(window_, nullptr, TRUE);
}

// A small modeless window, reused while it is open: the caller's send returns at once.
void ReferenceManagerWindow::ShowNote(const char* title, const std::string& text) {
  if (behaviour_.quiet) {
    return;
  }
  if (note_ == nullptr || !IsWindow(note_)) {
    note_ = CreateWindowExA(WS_EX_TOOLWINDOW, kNoteClass, title,
                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                            300, 120, window_, nullptr, instance_, nullptr);
    if (note_ == nullptr) {
      return;
    }
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 30, 300, 40, note_,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kNoteText)), instance_, nullptr);
  }
  SetDlgItemTextA(note_, kNoteText, text.c_str());
  SetWindowTextA(note_, title);
  ShowWindow(note_, SW_SHOWNOACTIVATE);
  InvalidateRect(note_, nullptr, TRUE);
}

void ReferenceManagerWindow::CloseAfterQuit() {
  DWORD delay = behaviour_.closeDelayMs;
  log_.Write("close", delay == kNever ? std::string("delay=never") : "delay=" + Decimal(delay));
  if (delay == kNever) {
    return;
  }
  if (delay == 0) {
    PostMessageA(window_, kCloseNowMessage, 0, 0);
  } else {
    SetTimer(window_, kCloseTimer, delay, nullptr);
  }
}

void ReferenceManagerWindow::CloseNow() {
  if (window_ == nullptr) {
    return;
  }
  HWND window = window_;
  window_ = nullptr;
  // The mark goes first, so that it is free by the time the window is seen to have gone.
  mark_.Release();
  DestroyWindow(window);  // the note, owned by the window, goes with it
  // Stamped once the window is gone: the moment from which FindWindowA no longer sees it.
  log_.Write("window-destroyed", PerformanceCounterNow(), "");
}

void ReferenceManagerWindow::Paint() {
  PAINTSTRUCT paint;
  HDC context = BeginPaint(window_, &paint);
  std::string lines[] = {
      std::string("Switches: ") + DescribeSwitches(switches_),
      std::string("Local listener: ") + (listenerOn_[kLocalListener] ? "on" : "off"),
      std::string("Modem listener: ") + (listenerOn_[kModemListener] ? "on" : "off"),
      std::string("Network listener: ") + (listenerOn_[kNetworkListener] ? "on" : "off"),
      std::string("Sync status: idle"),
  };
  int y = 8;
  for (const std::string& line : lines) {
    TextOutA(context, 8, y, line.c_str(), static_cast<int>(line.size()));
    y += 20;
  }
  EndPaint(window_, &paint);
}

void ReferenceManagerWindow::Hang(const std::string& fields) {
  log_.Write("hang", fields);
  // Never returns, and pumps nothing: every send to this window waits until the process ends.
  for (;;) {
    Sleep(INFINITE);
  }
}

// The exit code of a manager that ends while it handles a command, apart from the 0 of a quit and
// the 1 of a failed window.
const UINT kExitedOnCommand = 3;

void ReferenceManagerWindow::ExitUnanswered(const std::string& fields) {
  log_.Write("exit-on-command", fields);
  log_.Write("exit", "code=" + Decimal(kExitedOnCommand));
  // Gone in the middle of the send, as a manager that crashes: no reply, no window-destroyed, and
  // the system frees the window, the mark and every handle. The sender's call returns 0.
  ExitProcess(kExitedOnCommand);
}

void ReferenceManagerWindow::AnswerLate(WPARAM command, unsigned long long occurrence,
                                        const std::string& fields) {
  auto late = behaviour_.lateMs.find(static_cast<DWORD>(command));
  if (late == behaviour_.lateMs.end() || !late->second.when.Include(occurrence)) {
    return;
  }
  log_.Write("late", fields + " delay=" + Decimal(late->second.value));
  // Inside the window procedure, pumping nothing: the sender waits the whole time, and every
  // other send to the window waits behind it.
  Sleep(late->second.value);
}
