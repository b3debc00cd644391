#pragma once

namespace kalvor::messages {

// Texts that every operation talking to a terminal may show.
inline constexpr const char* NoAnswer = "Нет ответа от терминала!";
inline constexpr const char* ReadFailed = "Ошибка установки имени или чтения данных!";
inline constexpr const char* WrongTerminalName = "Неправильное имя терминала!";

}  // namespace kalvor::messages
