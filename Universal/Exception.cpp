/*
 * Builds Exception values from any mix of throwing type, title and message, leaving unset strings
 * empty and the type defaulting to Exception, and formats them through typeName.
 */
#include "Exception.h"

#include <cstdlib>
#include <memory>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace Fovix {

Exception::Exception() : type(typeid(Exception)) {}
Exception::Exception(const std::type_info& type) : type(type) {}
Exception::Exception(const std::string& message) : type(typeid(Exception)), message(message) {}
// A null C string becomes an empty message instead of reaching std::string.
Exception::Exception(const char* message) : Exception(std::string(message ? message : "")) {}
Exception::Exception(const std::type_info& type, const std::string& title) : type(type), title(title) {}
Exception::Exception(const std::type_info& type, const std::string& title, const std::string& message)
    : type(type), title(title), message(message) {}

std::string Exception::to_s() const { return typeName(type) + " [" + title + "] " + message; }

std::string typeName(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    // Under GCC-compatible compilers the mangled name is demangled into a buffer released with
    // std::free; any failure falls back to the raw implementation name.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    if (status == 0 && demangled)
        return demangled.get();
#endif
    return type.name();
}

}  // namespace Fovix
