#pragma once

class Preferences;
class TranslationService;

// Keeps the first start's language pair in step with what the service offers (the local
// engine hears English only, a Space lists its own languages) until the user chooses; while
// they are defaults, the service's languages are learnt once the window is up.
void followLanguageDefaults(TranslationService& service, Preferences& preferences);
