/*
 * Sorts a command's arguments in one pass: options the caller defined go to fOptions, a request
 * for help sets a flag, and the rest go to fPositionals, each list in the order given. The lists
 * hold views, not copies, so the argument strings and the text of the option names must outlive
 * the ArgumentList. Parse clears nothing first, so a second call would add to the results of the
 * first.
 */
#include "Arguments.h"

#include <cctype>

bool
ArgumentList::Parse(int count, char** arguments, std::initializer_list<OptionDefinition> options,
	std::string* problem)
{
	return Parse(count, arguments,
		std::span<const OptionDefinition>(options.begin(), options.size()), problem);
}

bool
ArgumentList::Parse(int count, char** arguments, std::span<const OptionDefinition> options,
	std::string* problem)
{
	bool optionsEnded = false;
	for (int i = 0; i < count; i++) {
		std::string_view argument = arguments[i];
		// A negative number ("-5", "-.5") is no option: no option starts with a digit.
		bool negativeNumber = argument.size() >= 2 && argument[0] == '-'
			&& (std::isdigit(static_cast<unsigned char>(argument[1])) || argument[1] == '.');
		// A lone "-" is shorter than two characters and so is a positional.
		if (optionsEnded || argument.size() < 2 || argument[0] != '-' || negativeNumber) {
			fPositionals.push_back(argument);
			continue;
		}
		if (argument == "--") {
			optionsEnded = true;
			continue;
		}
		if (argument == "--help" || argument == "-h") {
			fHelp = true;
			continue;
		}

		// "--name=value" gives the value in the same argument.
		size_t equals = argument.starts_with("--") ? argument.find('=') : argument.npos;
		// Without an "=", equals is npos and substr takes the whole argument; "--float=0.5" gives
		// the name "--float".
		std::string_view name = argument.substr(0, equals);
		const OptionDefinition* definition = nullptr;
		for (const OptionDefinition& option : options) {
			if (option.name == name)
				definition = &option;
		}
		if (definition == nullptr) {
			*problem = "unknown option '" + std::string(name) + "'";
			return false;
		}
		if (equals != argument.npos) {
			if (!definition->takesValue) {
				*problem = "option '" + std::string(name) + "' takes no value";
				return false;
			}
			fOptions.push_back({definition->name, argument.substr(equals + 1)});
			continue;
		}
		if (!definition->takesValue) {
			fOptions.push_back({definition->name, {}});
			continue;
		}
		if (i + 1 == count) {
			*problem = "option '" + std::string(argument) + "' needs a value";
			return false;
		}
		// Moving i on here keeps the loop from reading the value as an argument of its own.
		fOptions.push_back({definition->name, arguments[++i]});
	}
	return true;
}

bool
ArgumentList::Has(std::string_view name) const
{
	for (const GivenOption& option : fOptions) {
		if (option.name == name)
			return true;
	}
	return false;
}
