// A small reader of the kernel's device tree in sysfs: attributes of a
// device folder, its entries, and writes to an existing attribute. Used for
// the USB device tree, whose folder a test can move elsewhere.
#pragma once

#include <string>
#include <vector>

namespace zvc::platform {

// The folder that lists the USB devices: $ZVCAPI_USB_DEVICES_DIR when set
// (ignored in set-user-id programs), else "/sys/bus/usb/devices".
std::string UsbDevicesFolder();

// First line of an attribute file, without its line end. False (errno says
// why) when it cannot be read.
bool SysfsRead(const std::string& folder, const char* attribute, std::string* value);

// The attribute as a number in the given base ("0x" allowed for 16); an
// empty attribute reads as 0. False when it cannot be read or parsed.
bool SysfsReadNumber(const std::string& folder, const char* attribute, int base, unsigned long* value);

// Value of a "KEY=value" line of the folder's "uevent" file.
bool SysfsReadUevent(const std::string& folder, const char* key, std::string* value);

// Names of the folder's entries in name order, "." and ".." left out. False
// when the folder cannot be listed.
bool SysfsList(const std::string& folder, std::vector<std::string>* names);

// True when the folder has an entry of that name (a link is not followed).
bool SysfsExists(const std::string& folder, const char* name);

// The path with every link resolved. False when it does not exist.
bool SysfsResolve(const std::string& path, std::string* resolved);

// The last component of the link's target (a device's "driver", say).
bool SysfsLinkName(const std::string& folder, const char* link, std::string* name);

// Writes text to an attribute that exists. It never creates a file and
// never follows a link in the last component. False (errno says why) when
// the attribute cannot be opened or takes less than the whole text.
bool SysfsWrite(const std::string& folder, const char* attribute, const char* text);

}  // namespace zvc::platform
