#ifndef FOVIX_EXCEPTION_H
#define FOVIX_EXCEPTION_H

#include <string>
#include <typeinfo>

namespace Fovix {

// The framework's only error value, thrown and caught by value.
//
//   throw Exception(typeid(*this), "ARGUMENT ERROR", "frame duration must be more than zero.");
//
// `type` names the class on whose behalf the error is raised: member functions
// pass the run-time type of their object, static members and constructors their
// class. Note the one-string forms: without a type the string is the message,
// with a type it is the title.
class Exception {
public:
    Exception();
    explicit Exception(const std::type_info& type);
    Exception(const std::string& message);
    Exception(const char* message);
    Exception(const std::type_info& type, const std::string& title);
    Exception(const std::type_info& type, const std::string& title, const std::string& message);

    // "<type name> [<title>] <message>", the type name demangled ("Fovix::Canvas").
    std::string to_s() const;

    const std::type_info& type() const { return *type_; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }

private:
    const std::type_info* type_;
    std::string title_;
    std::string message_;
};

// The readable name of a run-time type, as used by Exception::to_s().
std::string typeName(const std::type_info& type);

} // namespace Fovix

#endif
