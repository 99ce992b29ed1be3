#pragma once
// The text an error shows the user: the description of the application's and the engine's
// errors (`Hata`), the message of every other one (the platform's and the tokenizer's
// pass unchanged).

#include <QString>
#include <exception>

namespace sakvel {

QString hataMetni(const std::exception_ptr& hata);

}  // namespace sakvel
