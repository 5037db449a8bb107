// The administrator's password, asked before the administrator menu opens.
#pragma once

namespace bank {

inline constexpr const char* kAdminFile = "admin.txt";

// Sets the password on first use, or checks it (three tries). True when the administrator
// menu may open.
bool authenticate_admin();

}  // namespace bank
