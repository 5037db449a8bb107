// The screens the program shows, as a reader sees them byte for byte: the building blocks that
// transcript tests put together into whole expected outputs.
#pragma once

#include <string>

namespace bank::testing {

inline const std::string kClear = "\x1b[H\x1b[2J\x1b[3J";
inline const std::string kReset = "\x1b[0m";
inline const std::string kPause = "请按任意键继续. . .\n";
inline const std::string kNotANumber = "\t输入无效，请输入一个数字：\n";

// The colour sequences of the codes the screens use.
inline const std::string kE0 = "\x1b[30;103m";  // main menu
inline const std::string k74 = "\x1b[31;47m";   // depositor menu
inline const std::string kE6 = "\x1b[33;103m";  // administrator menu
inline const std::string kEC = "\x1b[91;103m";  // deposit
inline const std::string kB1 = "\x1b[34;106m";  // withdrawal
inline const std::string k8F = "\x1b[97;100m";  // balance enquiry
inline const std::string k90 = "\x1b[30;104m";  // password change, listing
inline const std::string kCF = "\x1b[97;101m";  // opening an account
inline const std::string k1F = "\x1b[97;44m";   // closing accounts
inline const std::string kE8 = "\x1b[90;103m";  // account enquiry
inline const std::string k8 = "\x1b[90;40m";    // holder details

inline const std::string kLongDashes =
    "----*----*----*----*----*----*----*----*----*----*----*----\n";

// The opening of an operation screen in the given colours.
inline std::string opening(const std::string& colours) {
  return colours + kClear + "\n\n\n";
}

inline const std::string kMainMenu = kE0 + kClear +
                                     "\n\n\n"
                                     "\t----*----*----*----*----*----*----*----*----*----*----*-\n"
                                     "\t________________________________________________________\n"
                                     "\t|/****************************************************/|\n"
                                     "\t|/----------------------------------------------------/|\n"
                                     "\t|/||欢迎进入Quillonmarshvettaway，请选择你的操作.||   /|\n"
                                     "\t|/----------------------------------------------------/|\n"
                                     "\t|/****************************************************/|\n"
                                     "\t|/****************      1.用户       *****************/|\n"
                                     "\t|/****************      2.管理员     *****************/|\n"
                                     "\t|/****************      3.退出       *****************/|\n"
                                     "\t|/****************************************************/|\n"
                                     "\t|-----------------------------------------------------/|\n";
inline const std::string kFirstMenuExtra =
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-\n";
inline const std::string kMainPrompt = "\t\t请输入您要选择的操作序号，按回车键确认：";
// What the program shows when it starts, up to its first prompt.
inline const std::string kStart = kMainMenu + kFirstMenuExtra + kMainPrompt;
// The main menu drawn again after a choice, up to its prompt.
inline const std::string kMainAgain = kMainMenu + kMainPrompt;

inline const std::string kSubPrompt = "\t\t请输入后，按回车键确认：";

inline const std::string kUserMenu =
    "\t----*----*----*----*----*----*----*----*----*----*----*-\n"
    "\t_____________________________\n"
    "\t|/*************************/|\n"
    "\t|/-------------------------/|\n"
    "\t||  请输入你要操作的选项： ||\n"
    "\t|/-------------------------/|\n"
    "\t|/******  1.存款     ******/|\n"
    "\t|/******  2.取款     ******/|\n"
    "\t|/******  3.查询余额 ******/|\n"
    "\t|/******  4.修改密码 ******/|\n"
    "\t|/******  0.退出     ******/|\n"
    "\t|/*************************/|\n"
    "\t|/-------------------------/|\n"
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-\n" +
    kSubPrompt;
// Entering the depositor menu from the main menu (after the main loop's clear).
inline const std::string kUserEntry = kClear + k74 + kClear + "\n\n\n" + kUserMenu;
// The depositor menu after an operation: a clear, no colours.
inline const std::string kUserAgain = kClear + kUserMenu;

inline const std::string kManageMenu =
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-\n"
    "\t______________________________\n"
    "\t|/**************************/|\n"
    "\t|/--------------------------/|\n"
    "\t||  请输入你要操作的选项： | |\n"
    "\t|/--------------------------/|\n"
    "\t|/******  1.添加用户  ******/|\n"
    "\t|/******  2.删除用户  ******/|\n"
    "\t|/******  3.修改用户  ******/|\n"
    "\t|/******  4.查询用户  ******/|\n"
    "\t|/******  5.全部用户  ******/|\n"
    "\t|/******  0.退出系统  ******/|\n"
    "\t|/**************************/|\n"
    "\t|/--------------------------/|\n"
    "\n\t----*----*----*----*----*----*----*----*----*----*----*-\n" +
    kSubPrompt;
// Entering the administrator menu, after the authentication lines.
inline const std::string kManageEntry = kE6 + kClear + "\n\n\n" + kManageMenu;

inline const std::string kMenuError = "\n输入错误，请输入列表中存在的序号！\n";

// The administrator's password: set on the first use, asked for on every later one.
inline const std::string kSetUp =
    "\t首次使用管理员功能，请设置管理员密码：\n\t请再次输入管理员密码：\n";
inline const std::string kSetUpDone = "\t管理员密码设置成功！\n";
inline const std::string kAskAdmin = "\t请输入管理员密码：\n";

// The store's own lines: the file could not be loaded, opened for saving, or written.
inline const std::string kLoadFailed = "文件打开失败\n";
inline const std::string kCannotSave = "文件打开失败。\n";
inline const std::string kWriteFailed = "文件写入失败。\n";
// What an operation writes in place of its success lines when its change missed the file.
inline const std::string kNotSaved = "\t账户文件保存失败，本次操作未生效。\n";
// Opening an account when the file cannot be opened.
inline const std::string kCannotOpen = opening(kCF) + "用户不存在\n";

// The listing of every account: what the load said, then the rows.
inline const std::string kHeading = "\t账号 姓名  身份证   余额\n";
inline std::string listing(const std::string& load_lines, const std::string& rows) {
  return opening(k90) + load_lines + kLongDashes + kHeading + rows + "\t" + std::string(51, '*') +
         "\n" + kLongDashes;
}

// The line of a login by account number and password that matches no record.
inline const std::string kNoSuchAccount = "无此用户信息或密码输入错误!\n";

}  // namespace bank::testing
