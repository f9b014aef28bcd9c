// A private desktop session for the file dialog tests: a D-Bus session bus
// with the XDG desktop portal and its GTK back end on the harness's X
// display. DPF's file browser asks that portal for its dialogs (its only way
// to a save dialog on Linux); a session without one shows what the editor
// does instead. The dialogs are then driven from the keyboard with xdotool.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace hzwin {

// The bus name the portal (or a stand-in for it) owns.
constexpr const char* kPortalBusName = "org.freedesktop.portal.Desktop";

class DesktopPortal {
public:
    enum Services { kWithPortal, kBusOnly };

    // Starts the bus and, with kWithPortal, both portal services, and points
    // this process's DBUS_SESSION_BUS_ADDRESS at the bus. The bus starts no
    // service on demand, so kBusOnly is a desktop without a file chooser
    // portal. Check ready() / error().
    explicit DesktopPortal(Services services = kWithPortal);
    // Stops the processes it started.
    ~DesktopPortal();
    DesktopPortal(const DesktopPortal&) = delete;
    DesktopPortal& operator=(const DesktopPortal&) = delete;

    bool ready() const { return error_.empty(); }

    // Runs `argv` as a service on the bus and waits until it owns `busName`.
    // Returns its process id, or 0 when it did not within the deadline.
    pid_t startService(const std::vector<std::string>& argv, const std::string& busName);
    // Stops a service started so and waits until `busName` is free again.
    void stopService(pid_t service, const std::string& busName);
    const std::string& error() const { return error_; }

private:
    pid_t spawn(const std::vector<std::string>& argv, int stdoutFd = -1);
    bool nameHasOwner(const std::string& name) const;

    std::vector<pid_t> children_;
    std::string configDir_;
    std::string error_;
};

// Waits for a visible window titled `title`; returns its id or 0.
unsigned long waitForWindow(const std::string& title, int timeoutMs = 15000);
// Whether a visible window titled `title` exists now.
bool windowExists(const std::string& title);
// Focuses the dialog and types `path`: for an open dialog into the location
// entry (Ctrl+L), for a save dialog over the name field. Then Return. Returns
// whether the dialog titled `title` has closed.
bool typePathIntoDialog(unsigned long window, const std::string& title, const std::string& path, bool openDialog);
// Accepts the dialog as it opened (Return), keeping the name it suggests.
// Returns whether the dialog titled `title` has closed.
bool acceptDialog(unsigned long window, const std::string& title);
// Closes the dialog with Escape.
bool cancelDialog(unsigned long window);

} // namespace hzwin
