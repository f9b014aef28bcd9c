// A stand-in for the desktop portal's file chooser, for answers the real
// portal never gives (URIs of other schemes, with a host part, malformed
// escapes) or gives only when it cannot show a chooser. It owns the portal's
// bus name on the session bus, answers each OpenFile or SaveFile call with the
// next answer of its command line (a cancel once they run out) and, once it
// has answered, logs the call as one line: "<method> <title>
// current_name=<name>" (the name empty when none came). An answer is a URI
// the user chose, or "error:<D-Bus error name>" for a call the portal refuses
// with that error instead of showing a dialog.
//
//   fake_file_chooser <log file> <answer>...
#include "desktop_portal.h"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestPath = "/org/freedesktop/portal/desktop/request/fake/1";
constexpr const char* kErrorPrefix = "error:";

// The title and the "current_name" option of an OpenFile or SaveFile call.
void readCall(DBusMessage* call, std::string& title, std::string& currentName)
{
    DBusMessageIter args;
    if (!dbus_message_iter_init(call, &args))
        return;
    dbus_message_iter_next(&args); // parent window
    if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
        const char* text = nullptr;
        dbus_message_iter_get_basic(&args, &text);
        title = text;
    }
    dbus_message_iter_next(&args);
    if (dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY)
        return;
    DBusMessageIter options;
    dbus_message_iter_recurse(&args, &options);
    for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&options)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&options, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        if (std::strcmp(key, "current_name") == 0 && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
            const char* text = nullptr;
            dbus_message_iter_get_basic(&value, &text);
            currentName = text;
        }
    }
}

// The portal's Response signal, sent to the caller only: code 0 with the
// URI, or code 1 (cancelled) without one.
void respond(DBusConnection* bus, const char* caller, const char* uri)
{
    DBusMessage* signal = dbus_message_new_signal(kRequestPath, "org.freedesktop.portal.Request", "Response");
    dbus_message_set_destination(signal, caller);
    DBusMessageIter args, results, entry, variant, uris;
    dbus_message_iter_init_append(signal, &args);
    const dbus_uint32_t code = uri != nullptr ? 0 : 1;
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (uri != nullptr) {
        const char* key = "uris";
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(bus, signal, nullptr);
    dbus_message_unref(signal);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    FILE* log = std::fopen(argv[1], "w");
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    if (log == nullptr || bus == nullptr)
        return 1;
    if (dbus_bus_request_name(bus, hzwin::kPortalBusName, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        return 1;

    int next = 2;
    while (dbus_connection_read_write_dispatch(bus, -1)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            const bool open = dbus_message_is_method_call(message, kFileChooser, "OpenFile");
            const bool save = dbus_message_is_method_call(message, kFileChooser, "SaveFile");
            if (open || save) {
                std::string title, currentName;
                readCall(message, title, currentName);
                const char* answer = next < argc ? argv[next++] : nullptr;

                if (answer != nullptr && std::strncmp(answer, kErrorPrefix, std::strlen(kErrorPrefix)) == 0) {
                    DBusMessage* error = dbus_message_new_error(message, answer + std::strlen(kErrorPrefix),
                                                                "no file chooser here");
                    dbus_connection_send(bus, error, nullptr);
                    dbus_connection_flush(bus);
                    dbus_message_unref(error);
                } else {
                    DBusMessage* reply = dbus_message_new_method_return(message);
                    const char* path = kRequestPath;
                    dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
                    dbus_connection_send(bus, reply, nullptr);
                    dbus_connection_flush(bus);
                    dbus_message_unref(reply);
                    // The answer comes a moment later, as from a person.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    respond(bus, dbus_message_get_sender(message), answer);
                    dbus_connection_flush(bus);
                }
                std::fprintf(log, "%s %s current_name=%s\n", open ? "OpenFile" : "SaveFile", title.c_str(),
                             currentName.c_str());
                std::fflush(log);
            } else if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                DBusMessage* error = dbus_message_new_error(message, DBUS_ERROR_UNKNOWN_METHOD, "not here");
                dbus_connection_send(bus, error, nullptr);
                dbus_message_unref(error);
            }
            dbus_message_unref(message);
        }
    }
    return 0;
}
