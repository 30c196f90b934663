/*
 * Holds the interface texts as fixed Polish and English pairs and picks one of them by the
 * language index shared in a single TLanguageState. The main window's captions, the plan host's
 * hints and other windows' captions sit in static arrays, and spans over those arrays are handed
 * out so the widget code can walk them. Hints travel as one "Polish|English" string: BilingualHint
 * builds it from a row and SplitBilingual divides it again. The Wi-Fi instruction is stored as
 * separate lines and joined only when it is asked for. Every table is constexpr data, so nothing
 * here changes after start-up except the language index.
 */
#include "common/LanguageTables.h"

#include <array>

namespace vantorel {

namespace {

// The bound of 102 matches the number of initializers, so no row is left with null pointers that
// Name, Polish or English would then decode. Rows are keyed by object name, so CheckBoxTaryfa1 and
// CheckBoxTaryfa2 each need their own row even though their texts are the same.
constexpr std::array<TBilingualRow, 102> kCaptions{{
    {"LabelLanguage", "Język", "Language"},
    {"TabItem1", "WYKRESY", "CHARTS"},
    {"TabItemData", "DANE", "DATA1"},
    {"TabItemReku", "HALMIRA", "HALMIRA"},
    {"TabItem4", "OPCJE", "OPTIONS"},
    {"TabItem5", "NRG", "NRG"},
    {"Label1", "Sieć", "Grid"},
    {"Label15", "Moc PV", "PV Pow"},
    {"Label13", "Prąd Wejście PV", "PV Input Current"},
    {"Label14", "Napięcie Wej PV", "PV Input Voltage"},
    {"Label16", "Bat:", "Bat:"},
    {"Label6", "Moc Wyjściowa AC", "AC Output Power"},
    {"Label12", "Obciązenie Wyj", "AC Output Load"},
    {"Label3", "Napięcie Wyj", "OUT Voltage"},
    {"Label26", "Pozostało", "Remaining"},
    {"Label28", "Moc", "Power"},
    {"Label30", "Zakres", "Range"},
    {"Label32", "Róznica Nap", "Voltage Diff"},
    {"Label34", "Ładowanie", "Charge"},
    {"Label35", "Rozładow", "DisCharge"},
    {"Label201", "Cykle", "Cycles"},
    {"GroupBox4", "Ustawienia Inwertera", "Inverter Settings"},
    {"Label37", "Tryb Pracy", "Mode"},
    {"Label38", "Napięcie Ładowania", "Charge Voltage"},
    {"Label39", "Napięcie Utrzymania", "Float Voltage"},
    {"Label40", "Priorytet Ładowania", "Charge Priority"},
    {"Label47", "Napięcie odcięcia baterii", "Battery Cut-OFF Voltage"},
    {"Label48", "Bateria Słaba Powrót Ładowania", "Battery Low Return Charging"},
    {"Label49", "Bateria Powrót Rozładowywania", "Battery Full Return Discharge"},
    {"Label50", "Max Łaczny Prad Ładowania", "Max Total Charging Current"},
    {"Label52", "Max Prad Ładowania z Sieci", "Max Utility Charging Current"},
    {"CheckBoxIFBAT", "Jesli Bat>", "IF Bat>"},
    {"Label96", "% to max ładow", "% Then Charge"},
    {"CheckBoxTaryfa1", "Ładuj z sieci.", "Charge from Grid."},
    {"CheckBoxT1BuySOC", "Do Max SOC", "Until Max SOC"},
    {"CheckBoxT1BuyPrice", "Gdy Cena < /MWh", "If Price < /MWh"},
    {"CheckBoxT1Sell", "Rozładuj do sieci.", "Discharge to Grid."},
    {"CheckBoxT1SellSOC", "Do Min SOC", "Until Min SOC"},
    {"CheckBoxT1SellPrice", "Gdy Cena > /MWh", "If Price > /MWh"},
    {"CheckBoxTaryfa2", "Ładuj z sieci.", "Charge from Grid."},
    {"CheckBoxT2BuySOC", "Do Max SOC", "Until Max SOC"},
    {"CheckBoxT2BuyPrice", "Gdy Cena < /MWh", "If Price < /MWh"},
    {"CheckBoxT2Sell", "Rozładuj do sieci.", "Discharge to Grid."},
    {"CheckBoxT2SellSOC", "Do Min SOC", "Until Min SOC"},
    {"CheckBoxT2SellPrice", "Gdy Cena > /MWh", "If Price > /MWh"},
    {"Label101", "Nominalne Napięcie Inwertera", "Nominal Inverter Voltage"},
    {"Label86", "Protokół Komunikacji Inwertera", "Inverter Protocol"},
    {"Label75", "Temperatura Radiatora.", "Inverter Heat Sink Temperature"},
    {"CheckBoxInverter", "Inverter Aktywny", "Inverter ENABLE"},
    {"Button5", "Zapis INV", "Save INV"},
    {"GroupBox5", "Ustawienia BMS", "BMS Settings"},
    {"Label41", "Max Napięcie Celi", "Cell Overvoltage"},
    {"Label42", "Max Napięcie Celi-Powrót", "Cell Overvoltage Release"},
    {"Label43", "Min Napięcie Celi", "Cell Undervoltage"},
    {"Label44", "Min Napięcie Celi-Powrót", "Cell Undervoltage Release"},
    {"Label45", "Max Napięcie Pakietu", "Pack Overvoltage"},
    {"Label46", "Max Napięcie Pakietu-Powrót", "Pack Overvoltage Release"},
    {"CheckBoxActiveSOC", "Wyłącz akt. Balanser ponizej % SOC ", "Turn OFF below % SOC "},
    {"CheckBoxActiveMaxVolt", "Wyłącz akt. Bal. powyzej max V celi", "Turn OFF if max Cell Volt. >"},
    {"Label84", "Ilość Celi", "Cell Count"},
    {"Label94", "Nominalna Pojemność Baterii", "Nominal Battery Capacity"},
    {"Button6", "Zapis BMS", "Save BMS"},
    {"CheckBoxBMS", "BMS Aktywny", "BMS Enable"},
    {"CheckBoxSOCfromInv", "SOC z Falownika", "SOC from Inverter"},
    {"LabelMeterAddress", "Adres Licznika:", "Meter Address:"},
    {"GroupBox6", "Konfiguracja Wi-Fi", "Wi-Fi Configuration"},
    {"Label59", "Hasło", "Password"},
    {"Label18", "Brama", "Gateway"},
    {"Button7", "Konfiguruj", "Configure"},
    {"ButtonUpdate", "Aktualizacja.", "ver Check"},
    {"RadioStaticIP", "Static IP", "Static IP"},
    {"RadioDynamicIP", "Dynamic IP", "Dynamic IP"},
    {"Button13", "Pokaż", "Show"},
    {"LabelOption1", "Nadprodukcja>", "If Excess Pow >"},
    {"LabelOption2", "Nadprodukcja>", "If Excess Pow >"},
    {"LabelOption3", "Jesli Volt Aku> ", "If Pack Volt >"},
    {"LabelOption4", "Moc PV >", "If PV Power >"},
    {"LabelOption5", "Temperatura 1", "Temperature 1"},
    {"LabelOption6", "Temperatura 2", "Temperature 2"},
    {"LabelOption7", "Temperatura 3", "Temperature 3"},
    {"LabelOption8", "Temper. BMS >", "Temper. BMS >"},
    {"LabelOption9", "Czujn 010", "Sens 0.10V"},
    {"LabelOption10", "Cena MWH < ", "If MWh Price < "},
    {"LabelOption11", "Napiecie Siec> ", "Grid Voltage > "},
    {"LabelOption12", "Czujnik S.>", "Solar Sens >"},
    {"Label123", "Użyj Danych z", "Use Data From"},
    {"Label118", "WYJ Aktywnego Balansera", "Active Balance OUT"},
    {"GroupBox1", "Przekierowanie Energii", "Energy Redirect"},
    {"GroupBox10", "Dane z pomiaru energii", "Energy Mesure Data"},
    {"Label120", "Energia Wejśćiowa", "Total Energy IN"},
    {"Label121", "Energia Wyjśćiowa", "Total Energy OUT"},
    {"Label122", "Nadprodukcja", "Excess Energy"},
    {"Button3", "Zapisz", "Save"},
    {"GroupBox15", "Ustawienia Wyjscia 0..10V ", "Adjust Max 0..10V Output Settings"},
    {"CheckBox010MaxCurrent", "Max Prąd Aku.", "Max Acu. Current"},
    {"CheckBox010MinVoltage", "Min Napięcie Aku.", "Min Acu. Voltage"},
    {"CheckBox010MaxGridVoltage", "Max Napiecie Sieci.", "Max Grid Voltage"},
    {"Label29", "Volt - Amp z:", "Volt - Amp From:"},
    {"ButtonLoadVtrlClick", "Wczytaj Dni - Miesiace", "Load Days - Months Chart"},
    {"ButtonSaveVtrlClick", "Zapisz Dni - Miesiace", "Save Days - Months Chart"},
    {"ButtonLoadOneDayChartClick", "Wczytaj Wykres - Dzien", "Load One Day Chart"},
    {"ButtonSaveOneDayChartClick", "Zapisz Wykres - Dzien", "Save One Day Chart"},
}};

// Each of the 62 object names appears once, so the first match in BilingualHint is the only match.
// No text contains "|", so a hint built from a row splits back into exactly its own two parts.
constexpr std::array<TBilingualRow, 62> kHints{{
    {"AICardPlanTodayTitle", "PLAN AI - DZISIAJ", "AI PLAN - TODAY"},
    {"AICardPlanTomorrowTitle", "PLAN AI - JUTRO", "AI PLAN - TOMORROW"},
    {"AICardWeatherTitle", "POGODA I LEGENDA PLANU", "WEATHER AND PLAN LEGEND"},
    {"AIPlanLegendTextKW", "KW KUP WOLNO", "BUY SLOW"},
    {"AIPlanLegendTextKS", "KS KUP SZYBKO", "BUY FAST"},
    {"AIPlanLegendTextMG", "MG MAGAZYN PV", "STORE PV"},
    {"AIPlanLegendTextPV", "PV EKSPORT PV", "PV EXPORT"},
    {"AIPlanLegendTextBD", "BD BATERIA-DOM", "BATTERY-HOME"},
    {"AIPlanLegendTextCW", "CW GRZANIE WODY", "WATER HEATING"},
    {"AIPlanLegendTextNI", "NI NIC", "NOTHING"},
    {"AIPlanLegendTextSW", "SW SPRZEDAJ WOLNO", "SELL SLOW"},
    {"AIPlanLegendTextSS", "SS SPRZEDAJ SZYBKO", "SELL FAST"},
    {"AICardOverviewTitle", "LOKALIZACJA", "LOCATION"},
    {"AIDataStatus", "Dane z bazy", "Database data"},
    {"AIChooseLocationButton", "Zmien", "Change"},
    {"AIKpiCompactTitle", "PODSUMOWANIE", "SUMMARY"},
    {"AIKpiTodayHeader", "DZIS", "TODAY"},
    {"AIKpiTomorrowHeader", "JUTRO", "TOMORROW"},
    {"AIKpiPVLabel", "PV", "PV"},
    {"AIKpiUsageLabel", "Zuzycie", "Usage"},
    {"AIKpiAutonomyLabel", "Depozyt", "Deposit"},
    {"AIKpiImportLabel", "Kupno siec", "Grid purchase"},
    {"AIKpiExportLabel", "CWU pozostalo", "Hot water remaining"},
    {"AIKpiSavingsLabel", "Oszczednosc", "Savings"},
    {"LblSOCTitle", "SOC MAGAZYNU", "BATTERY SOC"},
    {"LblTempTitle", "TEMPERATURA CWU", "HOT WATER TEMPERATURE"},
    {"AICardSettingsTitle", "KONFIGURACJA AI", "AI CONFIGURATION"},
    {"LabelEditMinSoc", "Minimalny SOC baterii (%)", "Minimum battery SOC (%)"},
    {"LabelEditPV", "Moc instalacji PV (W)", "PV system power (W)"},
    {"LabelEditBattery", "Pojemnosc magazynu (kWh)", "Battery capacity (kWh)"},
    {"LabelEditHeater", "Moc grzalki (W)", "Heater power (W)"},
    {"LabelEditBuffer", "Pojemnosc bufora (l)", "Buffer capacity (l)"},
    {"LabelEditWaterTarget", "Docelowa temp. wody (C)", "Target water temp. (C)"},
    {"LabelEditRdnBuy", "Nie sprzedawaj ponizej", "Do not sell below"},
    {"LabelEditRdnSell", "Sprzedaj powyzej", "Sell above"},
    {"LabelEditSellMin", "Min. moc sprzedazy", "Minimum export"},
    {"LabelEditSellMax", "Maks. moc sprzedazy", "Maximum export"},
    {"LabelEditChargeMin", "Min. moc ladowania", "Minimum charge"},
    {"LabelEditChargeMax", "Maks. moc ladowania", "Maximum charge"},
    {"LabelEditDontBuy", "Nie kupuj powyzej", "Do not buy above"},
    {"LabelEditBuyBelow", "Kupuj ponizej", "Buy below"},
    {"ComboBoxTariff", "Taryfa energii", "Energy tariff"},
    {"ComboBoxStrategy", "Strategia pracy", "Operating strategy"},
    {"CheckBoxEnableBattery", "Wlacz magazyn energii", "Enable battery"},
    {"CheckBoxEnableHeater", "Wlacz grzalke", "Enable heater"},
    {"CheckBoxEnablePVExport", "Wlacz eksport PV", "Enable PV export"},
    {"CheckBoxEnableArbitrage", "Wlacz arbitraz cenowy", "Enable price arbitrage"},
    {"CheckBoxDontSale", "Blokuj tania sprzedaz", "Block low-price export"},
    {"CheckBoxSale", "Sprzedawaj przy wysokiej cenie", "Sell at high price"},
    {"CheckBoxDontBuyAbove", "Blokuj drogi zakup", "Block expensive import"},
    {"CheckBoxBuyBelow", "Kupuj przy niskiej cenie", "Buy at low price"},
    {"AISaveConfigButton", "Zapisz konfiguracje AI", "Save AI configuration"},
    {"RDNRelayMapTitle", "PRZYPISANIE WYJSC RDN", "RDN OUTPUT MAPPING"},
    {"CheckBoxRDNInverterControl", "WYKONUJ STEROWANIE FALOWNIKIEM (KW/KS/SW/SS)", "EXECUTE INVERTER CONTROL (KW/KS/SW/SS)"},
    {"RDNRelayTextCW", "GRZANIE WODY", "WATER HEATING"},
    {"RDNRelayTextKW", "KUP WOLNO", "BUY SLOWLY"},
    {"RDNRelayTextKS", "KUP SZYBKO", "BUY FAST"},
    {"RDNRelayTextMG", "MAGAZYN PV", "PV BATTERY"},
    {"RDNRelayTextPV", "EKSPORT PV", "PV EXPORT"},
    {"RDNRelayTextBD", "BATERIA-DOM", "BATTERY-HOME"},
    {"RDNRelayTextSW", "SPRZ. WOLNO", "SELL SLOWLY"},
    {"RDNRelayTextSS", "SPRZ. SZYBKO", "SELL FAST"},
}};

// Rows are keyed by window and control together. The GroupBox1 here belongs to FormUpdate and is a
// different control from the main window's GroupBox1 in kCaptions.
constexpr std::array<TWindowCaptionRow, 5> kWindowCaptions{{
    {"Form1", {"LabelNrgTime1", "W godz:", "Time:"}},
    {"Form1", {"LabelNrgTime2", "W godz:", "Time:"}},
    {"FormUpdate", {"GroupBox1", "Nowe funkcje.", "New functions."}},
    {"FormUpdate", {"Label4", "Nazwa pliku:", "File name:"}},
    {"FormRegistering", {"ButtonRegister", "Rejestruj", "Register"}},
}};

// Must keep the same length as kConeEnglish. Both are std::array<const char *, 17>, and the
// conditional in LabelConeText binds one reference to either array, which compiles only while the
// two types are the same. The empty strings become blank lines once the lines are joined.
constexpr std::array<const char *, 17> kConePolish{
    "Konfiguracja Wi-Fi została pomyślnie przesłana do urządzenia.",
    "",
    "Aby potwierdzić poprawność połączenia, zwróć uwagę na sygnalizację na obudowie urządzenia:",
    "",
    "• Dioda CONNECTED:",
    "   – świeci: urządzenie połączyło się z routerem Wi-Fi,",
    "   – zgaszona: prawdopodobnie błędne dane sieci (SSID/hasło).",
    "",
    "• Sygnały dźwiękowe:",
    "   – pojedynczy sygnał: połączenie zostało nawiązane,",
    "   – potrójny sygnał: błąd połączenia.",
    "",
    "Uwaga: zapalona dioda CONNECTED potwierdza połączenie z routerem,",
    "jednak nie gwarantuje poprawnego dostępu do internetu.",
    "Dostęp zależy od konfiguracji routera (DHCP, DNS, firewall itp.).",
    "",
    "USB Rozłączono. !!!",
};

// Same line structure as the Polish array, with blank lines in the same places, so both languages
// show the same layout.
constexpr std::array<const char *, 17> kConeEnglish{
    "The Wi-Fi configuration has been successfully sent to the device.",
    "",
    "To verify the connection, please check the indicators on the device:",
    "",
    "• CONNECTED LED:",
    "   – on: the device has connected to the Wi-Fi router,",
    "   – off: the provided network data (SSID/password) may be incorrect.",
    "",
    "• Audio signals:",
    "   – single beep: Wi-Fi connection established,",
    "   – triple beep: connection error.",
    "",
    "Note: an illuminated CONNECTED LED confirms connection to the router,",
    "but does not guarantee full internet access.",
    "Internet availability depends on the router configuration (DHCP, DNS, firewall, etc.).",
    "",
    "USB Disconnected !!!",
};

}  // namespace

// The function-local static is built on the first call and shared by every caller, and C++ runs
// that first initialization only once even when calls happen at the same time. The atomic index
// starts at 0, so the interface reads as Polish until a selection is stored.
TLanguageState &LanguageState()
{
    static TLanguageState state;
    return state;
}

bool IsEN()
{
    // Only index 1 means English. Index 0, -1 for no selection and any other value all give
    // Polish.
    return LanguageState().Index() == 1;
}

QString L(const QString &polish, const QString &english)
{
    // The language is read on every call, so a text built before a language switch keeps the old
    // language until it is built again.
    return IsEN() ? english : polish;
}

std::span<const TBilingualRow> CaptionTable()
{
    // The span views a static array, so it stays valid for the whole run and nothing is copied.
    return kCaptions;
}

std::span<const TBilingualRow> HintTable()
{
    return kHints;
}

std::span<const TWindowCaptionRow> WindowCaptionTable()
{
    return kWindowCaptions;
}

// Searches the hint rows one by one. For "AIKpiPVLabel" it returns "PV|PV", for "AIKpiTodayHeader"
// it returns "DZIS|TODAY", and an unknown name gives an empty string.
QString BilingualHint(QStringView objectName)
{
    for (const TBilingualRow &row : kHints) {
        // Object names are compared as Latin-1 while the texts are decoded as UTF-8, because only
        // the texts hold letters outside ASCII.
        if (objectName == QLatin1String(row.objectName))
            return row.Polish() + QLatin1Char('|') + row.English();
    }
    return {};
}

std::optional<std::pair<QString, QString>> SplitBilingual(const QString &hint)
{
    // Splits at the first bar only: "DZIS|TODAY" gives ("DZIS", "TODAY"), and "a|b|c" gives ("a",
    // "b|c").
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    // An empty hint, such as BilingualHint's result for an unknown name, has no bar and so gives
    // nullopt here.
    if (bar < 0)
        return std::nullopt;
    return std::make_pair(hint.left(bar), hint.mid(bar + 1));
}

QString LabelConeText(bool english)
{
    // Chooses a whole array, not single lines, so the text is never a mix of the two languages.
    const auto &lines = english ? kConeEnglish : kConePolish;
    QString text;
    // A separator goes before every line except the first, so the 17 lines give 16 CR LF pairs and
    // no break at the end. Each empty entry becomes an empty line between two breaks.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        // Decoded as UTF-8 because the lines hold Polish letters, bullets and dashes.
        text += QString::fromUtf8(lines[i]);
    }
    return text;
}

}  // namespace vantorel
