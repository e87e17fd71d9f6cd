#include "Exception.h"

#include <cstdlib>
#include <memory>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace Fovix {

Exception::Exception() : type_(&typeid(Exception)) {}
Exception::Exception(const std::type_info& type) : type_(&type) {}
Exception::Exception(const std::string& message) : type_(&typeid(Exception)), message_(message) {}
Exception::Exception(const char* message) : Exception(std::string(message ? message : "")) {}
Exception::Exception(const std::type_info& type, const std::string& title)
    : type_(&type), title_(title) {}
Exception::Exception(const std::type_info& type, const std::string& title, const std::string& message)
    : type_(&type), title_(title), message_(message) {}

std::string Exception::to_s() const {
    return typeName(*type_) + " [" + title_ + "] " + message_;
}

std::string typeName(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return demangled.get();
#endif
    return type.name();
}

} // namespace Fovix
