#ifndef FOVIX_EXCEPTION_H
#define FOVIX_EXCEPTION_H

#include <string>
#include <typeinfo>

namespace Fovix {

// The framework's only error value, thrown and caught by value.
//
//   throw Exception(typeid(*this), "ARGUMENT ERROR", "frame duration must be more than zero.");
//
//   try {
//       canvas.flip(0);
//   } catch (Exception e) {
//       std::cout << e.title << ": " << e.message;   // ARGUMENT ERROR: frame duration must be more than zero.
//       const bool byCanvas = e.type == typeid(Canvas);   // true
//       std::cout << e.to_s();   // Fovix::Canvas [ARGUMENT ERROR] frame duration must be more than zero.
//   }
//
// `type` names the class on whose behalf the error is raised: member functions
// pass the run-time type of their object, static members and constructors their
// class. Note the one-string forms: without a type the string is the message,
// with a type it is the title.
class Exception {
public:
    // A run-time type record held as a value, so that an Exception can be
    // assigned: it compares with typeid(...) and gives its name() like the
    // std::type_info it stands for, and converts to it.
    class TypeRecord {
    public:
        TypeRecord(const std::type_info& type) : type_(&type) {}
        operator const std::type_info&() const { return *type_; }
        const char* name() const { return type_->name(); }
        bool operator==(const std::type_info& other) const { return *type_ == other; }
        bool operator!=(const std::type_info& other) const { return *type_ != other; }

    private:
        const std::type_info* type_;
    };

    Exception();
    explicit Exception(const std::type_info& type);
    Exception(const std::string& message);
    Exception(const char* message);
    Exception(const std::type_info& type, const std::string& title);
    Exception(const std::type_info& type, const std::string& title, const std::string& message);

    // "<type name> [<title>] <message>", the type name demangled ("Fovix::Canvas").
    std::string to_s() const;

    TypeRecord type;      // the class on whose behalf the error is raised; Exception when none is given
    std::string title;    // a short category such as "ARGUMENT ERROR"; "" when not given
    std::string message;  // the sentence that explains the error; "" when not given
};

// The readable name of a run-time type, as used by Exception::to_s().
std::string typeName(const std::type_info& type);

}  // namespace Fovix

#endif
