#include <core/ShortFunctionName.h>

namespace core {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// Where the parameter list closed by signature[close] opens; kNotFound when unbalanced.
std::size_t openingParenthesis(std::string_view signature, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (signature[i] == ')')
            ++depth;
        else if (signature[i] == '(' && --depth == 0)
            return i;
    }
    return kNotFound;
}

// The unqualified name that ends `declarator` ("std::map<int, int> ns::Type<T>::name" → "name").
std::string_view lastName(std::string_view declarator) {
    // Operator names hold the characters that otherwise end a name ("operator<", "operator()").
    if (auto op = declarator.rfind("operator");
        op != kNotFound && (op == 0 || declarator[op - 1] == ':' || declarator[op - 1] == ' '))
        return declarator.substr(op);
    int angles = 0;
    for (std::size_t i = declarator.size(); i-- > 0;) {
        const char c = declarator[i];
        if (c == '>')
            ++angles;
        else if (c == '<')
            --angles;
        else if (angles == 0 && (c == ':' || c == ' '))
            return declarator.substr(i + 1);
    }
    return declarator;
}

} // namespace

std::string shortFunctionName(std::string_view signature) {
    // GCC spells out a template's arguments after the signature: "void f(T) [with T = int]".
    if (auto with = signature.find(" [with "); with != kNotFound)
        signature = signature.substr(0, with);
    // A lambda's body reads "void ns::f(int)::<lambda(int)>": the enclosing function is the useful name.
    if (auto lambda = signature.find("::<lambda"); lambda != kNotFound)
        signature = signature.substr(0, lambda);
    std::string_view declarator = signature;
    if (auto close = signature.rfind(')'); close != kNotFound) {
        if (auto open = openingParenthesis(signature, close); open != kNotFound)
            declarator = signature.substr(0, open);
    }
    std::string name(lastName(declarator));
    name += "()";
    return name;
}

} // namespace core
