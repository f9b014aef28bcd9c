// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

// Naming a local file for other programs, which expect absolute paths and
// file URIs (as in a "text/uri-list").
namespace platform {

// `path` itself when it starts with '/', else the working folder joined with it.
// Empty when the working folder cannot be read.
std::string absolutePath(const std::string& path);

// "file://" followed by the absolute path with every byte other than the
// unreserved characters (letters, digits, '-', '.', '_', '~') and '/' written
// as %XX, so spaces and non-ASCII (UTF-8) names survive any reader.
std::string fileUriFromAbsolutePath(const std::string& absolute);

} // namespace platform
