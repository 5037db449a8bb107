// The kinds of movement a report lists: one thing that happened to one account, whatever store
// it was read from. Which entry of the journal shows as which, and how, is in the kinds' table
// (store/change_kinds.h).
#pragma once

namespace bank {

enum class movement_kind {
  opening,          // 开户: + the balance opened with
  deposit,          // 存款
  withdrawal,       // 取款
  password_change,  // 修改密码: moves nothing
  holder_change,    // 修改资料: moves nothing
  closing,          // 销户: − the balance closed, 0 after
  found,            // 期初: the balance the account had when the store first knew it
  outside_change,   // 外部修改: the balance's difference, or nothing when another field changed
  outside_removal,  // 外部删除: − the balance last known, 0 after
};
inline constexpr int kMovementKinds = 9;

}  // namespace bank
