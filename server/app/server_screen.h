#pragma once
// What the server's start-up and shut-down ask of the window that shows the server. The main
// window implements it; tests give a recording stand-in. Texts are cp949. Main thread only.

#include <string>

namespace kovo::app {

class ServerScreen {
 public:
  virtual ~ServerScreen() = default;

  // The database settings window, shown modally; true when it closed with OK (its save
  // connected Mydb1).
  virtual bool RunDatabaseSettings() = 0;
  // True when there is no one to show the settings window to: start-up then waits for the
  // database instead, trying it again until it answers.
  virtual bool WaitsForDatabase() const { return false; }
  // Sends the login panel to the back and hides it.
  virtual void HideLoginPanel() = 0;
  virtual void ShowCaption(const std::string& caption) = 0;
  // Shows or hides the SMS member label ("★ SMS 가입업체 ★"), hidden at start.
  virtual void ShowSmsMember(bool member) = 0;
  // Writes the bank grid's heading row.
  virtual void ShowBankGridHeadings() = 0;
  // Rewrites the bank grid from the bank records.
  virtual void ShowBankStat() = 0;
  virtual void ShowStatusPanel(int index, const std::string& text) = 0;
  virtual void Minimise() = 0;
  // Users listed in the connected-user box.
  virtual int ConnectedUserCount() const = 0;
};

}  // namespace kovo::app
