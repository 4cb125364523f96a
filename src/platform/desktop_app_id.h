#pragma once

namespace kv {

// The program's application ID: the base name of its installed .desktop file, which desktop
// portals look up by it (and which they require in reverse-domain form).
inline constexpr char kDesktopAppId[] = "example.ostrevane.Korvalen";

}  // namespace kv
