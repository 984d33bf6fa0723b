// PC keyboard key words: the character code in the low byte, the scan code in
// the high byte; extended keys carry character 0.
#pragma once

#include <cstdint>

namespace vellorin::keys {

constexpr std::uint16_t Word(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

inline constexpr std::uint16_t Esc = Word(0x01, 27);
inline constexpr std::uint16_t Enter = Word(0x1C, 13);
inline constexpr std::uint16_t CtrlEnter = Word(0x1C, 10);
inline constexpr std::uint16_t Backspace = Word(0x0E, 8);
inline constexpr std::uint16_t Tab = Word(0x0F, 9);
inline constexpr std::uint16_t Up = Word(72, 0);
inline constexpr std::uint16_t Down = Word(80, 0);
inline constexpr std::uint16_t Left = Word(75, 0);
inline constexpr std::uint16_t Right = Word(77, 0);
inline constexpr std::uint16_t Home = Word(71, 0);
inline constexpr std::uint16_t End = Word(79, 0);
inline constexpr std::uint16_t PgUp = Word(73, 0);
inline constexpr std::uint16_t PgDn = Word(81, 0);
inline constexpr std::uint16_t Insert = Word(82, 0);
inline constexpr std::uint16_t Delete = Word(83, 0);
inline constexpr std::uint16_t CtrlPgUp = Word(132, 0);
inline constexpr std::uint16_t CtrlPgDn = Word(118, 0);
inline constexpr std::uint16_t CtrlHome = Word(119, 0);
inline constexpr std::uint16_t CtrlEnd = Word(117, 0);
inline constexpr std::uint16_t F1 = Word(59, 0);
inline constexpr std::uint16_t F10 = Word(68, 0);
inline constexpr std::uint16_t F11 = Word(133, 0);
inline constexpr std::uint16_t F12 = Word(134, 0);
inline constexpr std::uint16_t AltP = Word(25, 0);

// What the keyboard delivers for Ctrl-Break: an empty key word. The kit turns
// it into its Ctrl-Break flag.
inline constexpr std::uint16_t CtrlBreak = 0x0000;

}  // namespace vellorin::keys
