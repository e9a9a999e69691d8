// Text table of the page: key -> text in fr, en, es, de, it, pt.
// French is the reference; placeholders {n}, {total}, {v}.

// One row a line, so a text reads across its languages.
// prettier-ignore
export const I18N = {
  // Tabs
  "tab.passwords": { fr: "Mots de passe", en: "Passwords", es: "Contraseñas", de: "Passwörter", it: "Password", pt: "Senhas" },
  "tab.totp": { fr: "Authenticator", en: "Authenticator", es: "Authenticator", de: "Authenticator", it: "Authenticator", pt: "Authenticator" },

  // Tooltips and accessible names
  "title.minimize": { fr: "Réduire", en: "Minimize", es: "Minimizar", de: "Minimieren", it: "Riduci a icona", pt: "Minimizar" },
  "title.maximize": { fr: "Agrandir", en: "Maximize", es: "Maximizar", de: "Maximieren", it: "Ingrandisci", pt: "Maximizar" },
  "title.close": { fr: "Fermer", en: "Close", es: "Cerrar", de: "Schließen", it: "Chiudi", pt: "Fechar" },
  "title.settings": { fr: "Réglages", en: "Settings", es: "Ajustes", de: "Einstellungen", it: "Impostazioni", pt: "Configurações" },
  "title.lock": { fr: "Verrouiller", en: "Lock", es: "Bloquear", de: "Sperren", it: "Blocca", pt: "Bloquear" },
  "title.actions": { fr: "Actions", en: "Actions", es: "Acciones", de: "Aktionen", it: "Azioni", pt: "Ações" },
  "title.health": { fr: "Santé du coffre", en: "Vault health", es: "Salud de la bóveda", de: "Tresorzustand", it: "Stato della cassaforte", pt: "Saúde do cofre" },
  "title.favorite": { fr: "Ajouter aux favoris", en: "Add to favorites", es: "Añadir a favoritos", de: "Zu Favoriten hinzufügen", it: "Aggiungi ai preferiti", pt: "Adicionar aos favoritos" },
  "title.unfavorite": { fr: "Retirer des favoris", en: "Remove from favorites", es: "Quitar de favoritos", de: "Aus Favoriten entfernen", it: "Rimuovi dai preferiti", pt: "Remover dos favoritos" },

  // Create screen
  "create.title": { fr: "Créer votre mot de passe maître", en: "Create your master password", es: "Crea tu contraseña maestra", de: "Master-Passwort erstellen", it: "Crea la tua password principale", pt: "Crie sua senha mestra" },
  "create.hint": {
    fr: "Il déverrouille votre coffre. Il n'est stocké nulle part et ne peut pas être récupéré. Choisissez-le long et unique.",
    en: "It unlocks your vault. It is stored nowhere and cannot be recovered. Choose it long and unique.",
    es: "Desbloquea tu bóveda. No se guarda en ningún sitio y no se puede recuperar. Elige una contraseña larga y única.",
    de: "Es entsperrt Ihren Tresor. Es wird nirgends gespeichert und kann nicht wiederhergestellt werden. Wählen Sie ein langes, einzigartiges Passwort.",
    it: "Sblocca la tua cassaforte. Non viene salvata da nessuna parte e non può essere recuperata. Sceglila lunga e unica.",
    pt: "Ela desbloqueia seu cofre. Não é armazenada em lugar nenhum e não pode ser recuperada. Escolha uma senha longa e única.",
  },
  "create.button": { fr: "Créer le coffre", en: "Create vault", es: "Crear bóveda", de: "Tresor erstellen", it: "Crea cassaforte", pt: "Criar cofre" },

  // Unlock screen
  "unlock.title": { fr: "Coffre verrouillé", en: "Vault locked", es: "Bóveda bloqueada", de: "Tresor gesperrt", it: "Cassaforte bloccata", pt: "Cofre bloqueado" },
  "unlock.button": { fr: "Déverrouiller", en: "Unlock", es: "Desbloquear", de: "Entsperren", it: "Sblocca", pt: "Desbloquear" },
  "unlock.forgot": { fr: "Mot de passe oublié ?", en: "Forgot your password?", es: "¿Has olvidado tu contraseña?", de: "Passwort vergessen?", it: "Password dimenticata?", pt: "Esqueceu a senha?" },

  // Level gauge
  "gauge.label": { fr: "Niveau", en: "Level", es: "Nivel", de: "Stufe", it: "Livello", pt: "Nível" },

  "security.level": { fr: "Niveau de sécurité", en: "Security level", es: "Nivel de seguridad", de: "Sicherheitsstufe", it: "Livello di sicurezza", pt: "Nível de segurança" },

  // Security levels
  "level.normal": { fr: "Normal", en: "Normal", es: "Normal", de: "Normal", it: "Normale", pt: "Normal" },
  "level.fort": { fr: "Fort", en: "Strong", es: "Fuerte", de: "Stark", it: "Forte", pt: "Forte" },
  "level.parano": { fr: "Parano", en: "Paranoid", es: "Paranoico", de: "Paranoid", it: "Paranoico", pt: "Paranoico" },
  "level.normalDesc": {
    fr: "Chiffrement fort, déverrouillage instantané.",
    en: "Strong encryption, instant unlock.",
    es: "Cifrado fuerte, desbloqueo instantáneo.",
    de: "Starke Verschlüsselung, sofortiges Entsperren.",
    it: "Cifratura forte, sblocco istantaneo.",
    pt: "Criptografia forte, desbloqueio instantâneo.",
  },
  "level.fortDesc": {
    fr: "Dérivation renforcée, déverrouillage un peu plus lent.",
    en: "Reinforced derivation, slightly slower unlock.",
    es: "Derivación reforzada, desbloqueo algo más lento.",
    de: "Verstärkte Schlüsselableitung, etwas langsameres Entsperren.",
    it: "Derivazione rafforzata, sblocco leggermente più lento.",
    pt: "Derivação reforçada, desbloqueio um pouco mais lento.",
  },
  "level.paranoDesc": {
    fr: "Dérivation extrême, déverrouillage sensiblement plus lent.",
    en: "Extreme derivation, noticeably slower unlock.",
    es: "Derivación extrema, desbloqueo notablemente más lento.",
    de: "Extreme Schlüsselableitung, spürbar langsameres Entsperren.",
    it: "Derivazione estrema, sblocco sensibilmente più lento.",
    pt: "Derivação extrema, desbloqueio visivelmente mais lento.",
  },
  "level.title": { fr: "Modifier le niveau de sécurité", en: "Change security level", es: "Cambiar el nivel de seguridad", de: "Sicherheitsstufe ändern", it: "Modifica il livello di sicurezza", pt: "Alterar nível de segurança" },
  "level.note": {
    fr: "Le coffre sera entièrement re-chiffré avec le nouveau niveau. Saisissez votre mot de passe maître pour confirmer.",
    en: "The vault will be fully re-encrypted at the new level. Enter your master password to confirm.",
    es: "La bóveda se volverá a cifrar por completo con el nuevo nivel. Introduce tu contraseña maestra para confirmar.",
    de: "Der Tresor wird mit der neuen Stufe vollständig neu verschlüsselt. Geben Sie zur Bestätigung Ihr Master-Passwort ein.",
    it: "Con il nuovo livello, l’intera cassaforte verrà cifrata di nuovo. Inserisci la tua password principale per confermare.",
    pt: "O cofre será totalmente recriptografado com o novo nível. Digite sua senha mestra para confirmar.",
  },

  // Placeholders
  "ph.master": { fr: "Mot de passe maître", en: "Master password", es: "Contraseña maestra", de: "Master-Passwort", it: "Password principale", pt: "Senha mestra" },
  "ph.confirm": { fr: "Confirmer", en: "Confirm", es: "Confirmar contraseña", de: "Passwort bestätigen", it: "Conferma password", pt: "Confirmar senha" },
  "ph.search": { fr: "Recherche", en: "Search", es: "Buscar", de: "Suchen", it: "Cerca", pt: "Pesquisar" },
  "ph.name": { fr: "Nom", en: "Name", es: "Nombre", de: "Name", it: "Nome", pt: "Nome" },
  "ph.username": { fr: "Identifiant", en: "Username", es: "Usuario", de: "Benutzername", it: "Nome utente", pt: "Usuário" },
  "ph.password": { fr: "Mot de passe", en: "Password", es: "Contraseña", de: "Passwort", it: "Password", pt: "Senha" },
  "ph.url": { fr: "Adresse (optionnel)", en: "Web address (optional)", es: "Dirección web (opcional)", de: "Webadresse (optional)", it: "Indirizzo web (facoltativo)", pt: "Endereço web (opcional)" },
  "ph.note": { fr: "Note (optionnel)", en: "Note (optional)", es: "Nota (opcional)", de: "Notiz (optional)", it: "Nota (facoltativa)", pt: "Nota (opcional)" },
  "ph.groupName": { fr: "Nom du groupe", en: "Group name", es: "Nombre del grupo", de: "Gruppenname", it: "Nome del gruppo", pt: "Nome do grupo" },
  "ph.totpMaster": { fr: "Mot de passe du coffre 2FA", en: "2FA vault password", es: "Contraseña de la bóveda 2FA", de: "Passwort des 2FA-Tresors", it: "Password della cassaforte 2FA", pt: "Senha do cofre 2FA" },
  "ph.totpLabel": { fr: "Nom (ex. OVH)", en: "Name (e.g. OVH)", es: "Nombre (p. ej. OVH)", de: "Name (z. B. OVH)", it: "Nome (es. OVH)", pt: "Nome (ex.: OVH)" },
  "ph.totpIssuer": { fr: "Émetteur (optionnel)", en: "Issuer (optional)", es: "Emisor (opcional)", de: "Aussteller (optional)", it: "Emittente (facoltativo)", pt: "Emissor (opcional)" },
  "ph.totpSecret": { fr: "Clé secrète ou lien otpauth://", en: "Secret key or otpauth:// link", es: "Clave secreta o enlace otpauth://", de: "Geheimer Schlüssel oder otpauth://-Link", it: "Chiave segreta o link otpauth://", pt: "Chave secreta ou link otpauth://" },
  "ph.currentPw": { fr: "Mot de passe actuel", en: "Current password", es: "Contraseña actual", de: "Aktuelles Passwort", it: "Password attuale", pt: "Senha atual" },
  "ph.newPw": { fr: "Nouveau mot de passe", en: "New password", es: "Nueva contraseña", de: "Neues Passwort", it: "Nuova password", pt: "Nova senha" },
  "ph.confirmNew": { fr: "Confirmer le nouveau", en: "Confirm the new one", es: "Confirmar la nueva", de: "Neues Passwort bestätigen", it: "Conferma la nuova", pt: "Confirmar a nova" },
  "ph.recovery": { fr: "Clé de récupération", en: "Recovery key", es: "Clave de recuperación", de: "Wiederherstellungsschlüssel", it: "Chiave di recupero", pt: "Chave de recuperação" },

  // Buttons
  "btn.add": { fr: "+ Ajouter", en: "+ Add", es: "+ Añadir", de: "+ Hinzufügen", it: "+ Aggiungi", pt: "+ Adicionar" },
  "btn.edit": { fr: "Modifier", en: "Edit", es: "Editar", de: "Bearbeiten", it: "Modifica", pt: "Editar" },
  "btn.save": { fr: "Enregistrer", en: "Save", es: "Guardar", de: "Speichern", it: "Salva", pt: "Salvar" },
  "btn.cancel": { fr: "Annuler", en: "Cancel", es: "Cancelar", de: "Abbrechen", it: "Annulla", pt: "Cancelar" },
  "btn.generate": { fr: "Générer", en: "Generate", es: "Generar", de: "Generieren", it: "Genera", pt: "Gerar" },
  "btn.confirm": { fr: "Confirmer", en: "Confirm", es: "Confirmar", de: "Bestätigen", it: "Conferma", pt: "Confirmar" },
  "btn.addSimple": { fr: "Ajouter", en: "Add", es: "Añadir", de: "Hinzufügen", it: "Aggiungi", pt: "Adicionar" },
  "btn.rename": { fr: "Renommer", en: "Rename", es: "Renombrar", de: "Umbenennen", it: "Rinomina", pt: "Renomear" },
  "btn.delete": { fr: "Supprimer", en: "Delete", es: "Eliminar", de: "Löschen", it: "Elimina", pt: "Excluir" },
  "btn.copy": { fr: "Copier", en: "Copy", es: "Copiar", de: "Kopieren", it: "Copia", pt: "Copiar" },

  // Empty lists
  "empty.entries": { fr: "Aucune entrée", en: "No entries", es: "Sin entradas", de: "Keine Einträge", it: "Nessuna voce", pt: "Nenhuma entrada" },
  "empty.totp": { fr: "Aucun code 2FA. Cliquez sur Ajouter.", en: "No 2FA codes. Click Add.", es: "Sin códigos 2FA. Haz clic en Añadir.", de: "Keine 2FA-Codes. Klicken Sie auf Hinzufügen.", it: "Nessun codice 2FA. Fai clic su Aggiungi.", pt: "Nenhum código 2FA. Clique em Adicionar." },

  // Settings dialog
  "settings.title": { fr: "Réglages", en: "Settings", es: "Ajustes", de: "Einstellungen", it: "Impostazioni", pt: "Configurações" },
  "settings.language": { fr: "Langue", en: "Language", es: "Idioma", de: "Sprache", it: "Lingua", pt: "Idioma" },
  "settings.theme": { fr: "Thème", en: "Theme", es: "Tema", de: "Design", it: "Tema", pt: "Tema" },
  "settings.master": { fr: "Mot de passe du coffre", en: "Vault password", es: "Contraseña de la bóveda", de: "Tresorpasswort", it: "Password della cassaforte", pt: "Senha do cofre" },
  "settings.masterTotp": { fr: "Mot de passe de l'authenticator", en: "Authenticator password", es: "Contraseña de Authenticator", de: "Authenticator-Passwort", it: "Password di Authenticator", pt: "Senha do Authenticator" },
  "settings.vaultShort": { fr: "Coffre", en: "Vault", es: "Bóveda", de: "Tresor", it: "Cassaforte", pt: "Cofre" },
  "settings.emergency": { fr: "Feuille de secours", en: "Emergency sheet", es: "Hoja de emergencia", de: "Notfallblatt", it: "Foglio di emergenza", pt: "Folha de emergência" },
  "settings.backup": { fr: "Sauvegarde chiffrée", en: "Encrypted backup", es: "Copia de seguridad cifrada", de: "Verschlüsselte Sicherung", it: "Backup cifrato", pt: "Backup criptografado" },
  "settings.import": { fr: "Importer", en: "Import", es: "Importar", de: "Importieren", it: "Importa", pt: "Importar" },
  "settings.pwRotate": { fr: "Renouvellement des mots de passe", en: "Password renewal", es: "Renovación de contraseñas", de: "Passworterneuerung", it: "Rinnovo delle password", pt: "Renovação de senhas" },
  "settings.autolock": { fr: "Verrouillage auto", en: "Auto-lock", es: "Bloqueo automático", de: "Automatische Sperre", it: "Blocco automatico", pt: "Bloqueio automático" },
  "settings.location": { fr: "Emplacement du coffre", en: "Vault location", es: "Ubicación de la bóveda", de: "Speicherort des Tresors", it: "Posizione della cassaforte", pt: "Local do cofre" },
  "settings.recovery": { fr: "Clé de récupération", en: "Recovery key", es: "Clave de recuperación", de: "Wiederherstellungsschlüssel", it: "Chiave di recupero", pt: "Chave de recuperação" },
  "settings.general": { fr: "Général", en: "General", es: "General", de: "Allgemein", it: "Generali", pt: "Geral" },
  "settings.lockedVault": {
    fr: "Déverrouillez le coffre de mots de passe pour accéder à ces réglages.",
    en: "Unlock the password vault to access these settings.",
    es: "Desbloquea la bóveda de contraseñas para acceder a estos ajustes.",
    de: "Entsperren Sie den Passworttresor, um auf diese Einstellungen zuzugreifen.",
    it: "Sblocca la cassaforte delle password per accedere a queste impostazioni.",
    pt: "Desbloqueie o cofre de senhas para acessar estas configurações.",
  },
  "settings.lockedTotp": {
    fr: "Déverrouillez le coffre Authenticator pour accéder à ces réglages.",
    en: "Unlock the Authenticator vault to access these settings.",
    es: "Desbloquea la bóveda Authenticator para acceder a estos ajustes.",
    de: "Entsperren Sie den Authenticator-Tresor, um auf diese Einstellungen zuzugreifen.",
    it: "Sblocca la cassaforte Authenticator per accedere a queste impostazioni.",
    pt: "Desbloqueie o cofre Authenticator para acessar estas configurações.",
  },
  "settings.autostart": { fr: "Démarrer avec la session", en: "Start with the session", es: "Abrir al iniciar sesión", de: "Beim Anmelden starten", it: "Avvia all’accesso", pt: "Iniciar ao entrar no sistema" },
  "settings.discreet": { fr: "Mode discret", en: "Discreet mode", es: "Modo discreto", de: "Diskreter Modus", it: "Modalità discreta", pt: "Modo discreto" },
  "settings.discreetHint": {
    fr: "L'app se lance sous l'apparence d'un bloc-notes. Tapez votre code secret pour révéler le coffre.",
    en: "The app launches disguised as a notepad. Type your secret code to reveal the vault.",
    es: "La app se abre con el aspecto de un bloc de notas. Escribe tu código secreto para mostrar la bóveda.",
    de: "Die App startet getarnt als Notizblock. Geben Sie Ihren Geheimcode ein, um den Tresor anzuzeigen.",
    it: "L’app si avvia con l’aspetto di un blocco note. Digita il tuo codice segreto per mostrare la cassaforte.",
    pt: "O app abre disfarçado de bloco de notas. Digite seu código secreto para revelar o cofre.",
  },
  "settings.updates": { fr: "Mises à jour", en: "Updates", es: "Actualizaciones", de: "Updates", it: "Aggiornamenti", pt: "Atualizações" },

  // Vault health
  "health.title": { fr: "Santé du coffre", en: "Vault health", es: "Salud de la bóveda", de: "Tresorzustand", it: "Stato della cassaforte", pt: "Saúde do cofre" },
  "health.analyzing": { fr: "Analyse...", en: "Analyzing...", es: "Analizando...", de: "Wird analysiert...", it: "Analisi...", pt: "Analisando..." },
  "health.healthy": { fr: "{n} comptes sains sur {total}", en: "{n} healthy accounts out of {total}", es: "{n} de {total} cuentas en buen estado", de: "{n} von {total} Konten in Ordnung", it: "{n} account su {total} in buono stato", pt: "{n} de {total} contas em bom estado" },
  "health.weak": { fr: "Mots de passe faibles", en: "Weak passwords", es: "Contraseñas débiles", de: "Schwache Passwörter", it: "Password deboli", pt: "Senhas fracas" },
  "health.reused": { fr: "Réutilisés", en: "Reused", es: "Reutilizadas", de: "Mehrfach verwendet", it: "Riutilizzate", pt: "Reutilizadas" },
  "health.leaks": { fr: "Fuites", en: "Leaks", es: "Filtraciones", de: "Datenlecks", it: "Violazioni", pt: "Vazamentos" },
  "health.old": { fr: "À renouveler", en: "To renew", es: "Por renovar", de: "Erneuerung fällig", it: "Da rinnovare", pt: "A renovar" },
  "health.checkingLeaks": { fr: "Vérification des fuites en cours...", en: "Checking for leaks...", es: "Comprobando filtraciones...", de: "Datenlecks werden geprüft...", it: "Verifica delle violazioni in corso...", pt: "Verificando vazamentos..." },
  "health.leaksFailed": {
    fr: "Vérification des fuites impossible (hors ligne ?). Score hors fuites.",
    en: "Leak check failed (offline?). Score excludes leaks.",
    es: "No se pudieron comprobar las filtraciones (¿sin conexión?). La puntuación no tiene en cuenta las filtraciones.",
    de: "Prüfung auf Datenlecks fehlgeschlagen (offline?). Bewertung ohne Berücksichtigung von Datenlecks.",
    it: "Impossibile verificare le violazioni (offline?). Il punteggio non tiene conto delle violazioni.",
    pt: "Não foi possível verificar vazamentos (offline?). A pontuação não considera vazamentos.",
  },
  "health.retry": { fr: "Réessayer", en: "Retry", es: "Reintentar", de: "Wiederholen", it: "Riprova", pt: "Tentar novamente" },
  "health.replaceLeaked": { fr: "Remplacer les {n} fuités", en: "Replace the {n} leaked", es: "Reemplazar las filtradas ({n})", de: "Betroffene ersetzen ({n})", it: "Sostituisci le password violate ({n})", pt: "Substituir senhas vazadas ({n})" },

  // Emergency sheet
  "emergency.open": { fr: "Ouvrir", en: "Open", es: "Abrir", de: "Öffnen", it: "Apri", pt: "Abrir" },
  "emergency.title": { fr: "Feuille de secours", en: "Emergency sheet", es: "Hoja de emergencia", de: "Notfallblatt", it: "Foglio di emergenza", pt: "Folha de emergência" },
  "emergency.docTitle": { fr: "Feuille de secours", en: "Emergency recovery sheet", es: "Hoja de recuperación de emergencia", de: "Notfallblatt zur Wiederherstellung", it: "Foglio di recupero di emergenza", pt: "Folha de recuperação de emergência" },
  "emergency.subtitle": {
    fr: "À conserver en lieu sûr, hors de votre ordinateur.",
    en: "Keep in a safe place, away from your computer.",
    es: "Guárdala en un lugar seguro, fuera de tu ordenador.",
    de: "An einem sicheren Ort aufbewahren, getrennt von Ihrem Computer.",
    it: "Da conservare in un luogo sicuro, lontano dal computer.",
    pt: "Guarde em local seguro, longe do seu computador.",
  },
  "emergency.what": {
    fr: "Orvane est un gestionnaire de mots de passe local et chiffré. Vos données se trouvent dans un fichier chiffré sur cet ordinateur. Sans le mot de passe maître, personne ne peut y accéder.",
    en: "Orvane is a local, encrypted password manager. Your data is in an encrypted file on this computer. Without the master password, no one can access it.",
    es: "Orvane es un gestor de contraseñas local y cifrado. Tus datos están en un archivo cifrado en este ordenador. Sin la contraseña maestra, nadie puede acceder a ellos.",
    de: "Orvane ist ein lokaler, verschlüsselter Passwort-Manager. Ihre Daten liegen in einer verschlüsselten Datei auf diesem Computer. Ohne das Master-Passwort kann niemand darauf zugreifen.",
    it: "Orvane è un gestore di password locale e cifrato. I tuoi dati si trovano in un file cifrato su questo computer. Senza la password principale, nessuno può accedervi.",
    pt: "O Orvane é um gerenciador de senhas local e criptografado. Seus dados ficam em um arquivo criptografado neste computador. Sem a senha mestra, ninguém pode acessá-los.",
  },
  "emergency.locationLabel": { fr: "Emplacement du coffre", en: "Vault location", es: "Ubicación de la bóveda", de: "Speicherort des Tresors", it: "Posizione della cassaforte", pt: "Local do cofre" },
  "emergency.recoverTitle": { fr: "Pour récupérer l'accès", en: "To recover access", es: "Para recuperar el acceso", de: "Zugriff wiederherstellen", it: "Per recuperare l’accesso", pt: "Para recuperar o acesso" },
  "emergency.step1": {
    fr: "Installez Orvane et ouvrez (ou restaurez) le fichier du coffre ci-dessus.",
    en: "Install Orvane and open (or restore) the vault file above.",
    es: "Instala Orvane y abre (o restaura) el archivo de la bóveda indicado arriba.",
    de: "Installieren Sie Orvane und öffnen Sie die oben genannte Tresordatei (oder spielen Sie sie aus einer Sicherung ein).",
    it: "Installa Orvane e apri (o ripristina) il file della cassaforte indicato sopra.",
    pt: "Instale o Orvane e abra (ou restaure) o arquivo do cofre acima.",
  },
  "emergency.step2": {
    fr: "Saisissez le mot de passe maître ci-dessous.",
    en: "Enter the master password below.",
    es: "Introduce la contraseña maestra anotada abajo.",
    de: "Geben Sie das unten notierte Master-Passwort ein.",
    it: "Inserisci la password principale riportata sotto.",
    pt: "Digite a senha mestra anotada abaixo.",
  },
  "emergency.step3": {
    fr: "Oublié ? Utilisez « Mot de passe oublié ? » à l'écran de déverrouillage avec la clé de récupération.",
    en: "Forgot it? Use “Forgot your password?” on the unlock screen with the recovery key.",
    es: "¿La has olvidado? Usa «¿Has olvidado tu contraseña?» en la pantalla de desbloqueo con la clave de recuperación.",
    de: "Vergessen? Wählen Sie auf dem Entsperrbildschirm „Passwort vergessen?“ und geben Sie den Wiederherstellungsschlüssel ein.",
    it: "Dimenticata? Usa «Password dimenticata?» nella schermata di sblocco con la chiave di recupero.",
    pt: "Esqueceu? Use “Esqueceu a senha?” na tela de desbloqueio com a chave de recuperação.",
  },
  "emergency.recoveryOn": {
    fr: "Clé de récupération : activée sur ce coffre.",
    en: "Recovery key: enabled on this vault.",
    es: "Clave de recuperación: activada en esta bóveda.",
    de: "Wiederherstellungsschlüssel: für diesen Tresor aktiviert.",
    it: "Chiave di recupero: attivata su questa cassaforte.",
    pt: "Chave de recuperação: ativada neste cofre.",
  },
  "emergency.recoveryOff": {
    fr: "Clé de récupération : non configurée.",
    en: "Recovery key: not set up.",
    es: "Clave de recuperación: no configurada.",
    de: "Wiederherstellungsschlüssel: nicht eingerichtet.",
    it: "Chiave di recupero: non configurata.",
    pt: "Chave de recuperação: não configurada.",
  },
  "emergency.fillTitle": { fr: "À remplir à la main (ne jamais taper ici)", en: "Fill in by hand (never type here)", es: "Rellenar a mano (no teclear nunca aquí)", de: "Von Hand ausfüllen (niemals hier eintippen)", it: "Da compilare a mano (mai digitare qui)", pt: "Preencher à mão (nunca digitar aqui)" },
  "emergency.masterLabel": { fr: "Mot de passe maître", en: "Master password", es: "Contraseña maestra", de: "Master-Passwort", it: "Password principale", pt: "Senha mestra" },
  "emergency.recoveryLabel": { fr: "Clé de récupération", en: "Recovery key", es: "Clave de recuperación", de: "Wiederherstellungsschlüssel", it: "Chiave di recupero", pt: "Chave de recuperação" },
  "emergency.dateLabel": { fr: "Date", en: "Date", es: "Fecha", de: "Datum", it: "Data", pt: "Data" },
  "emergency.print": { fr: "Imprimer", en: "Print", es: "Imprimir", de: "Drucken", it: "Stampa", pt: "Imprimir" },

  // Backup and import
  "backup.export": { fr: "Exporter", en: "Export", es: "Exportar", de: "Exportieren", it: "Esporta", pt: "Exportar" },
  "backup.restore": { fr: "Restaurer", en: "Restore", es: "Restaurar", de: "Einspielen", it: "Ripristina", pt: "Restaurar" },
  "backup.importCsv": { fr: "Fichier CSV", en: "CSV file", es: "Archivo CSV", de: "CSV-Datei", it: "File CSV", pt: "Arquivo CSV" },
  "backup.exporting": { fr: "Export...", en: "Exporting...", es: "Exportando...", de: "Wird exportiert...", it: "Esportazione...", pt: "Exportando..." },
  "backup.exported": { fr: "Sauvegarde chiffrée exportée.", en: "Encrypted backup exported.", es: "Copia de seguridad cifrada exportada.", de: "Verschlüsselte Sicherung exportiert.", it: "Backup cifrato esportato.", pt: "Backup criptografado exportado." },
  "backup.importing": { fr: "Import...", en: "Importing...", es: "Importando...", de: "Wird importiert...", it: "Importazione...", pt: "Importando..." },
  "backup.imported": { fr: "{n} entrée(s) importée(s).", en: "{n} entry(ies) imported.", es: "Entradas importadas: {n}.", de: "Importierte Einträge: {n}.", it: "Voci importate: {n}.", pt: "Entradas importadas: {n}." },
  "backup.confirmRestore": {
    fr: "Remplacer le coffre actuel par la sauvegarde ? Cliquez de nouveau pour confirmer. Il faudra le mot de passe de la sauvegarde.",
    en: "Replace the current vault with the backup? Click again to confirm. You will need the backup password.",
    es: "¿Reemplazar la bóveda actual por la copia de seguridad? Haz clic de nuevo para confirmar. Necesitarás la contraseña de la copia.",
    de: "Aktuellen Tresor durch die Sicherung ersetzen? Klicken Sie erneut, um zu bestätigen. Sie benötigen das Passwort der Sicherung.",
    it: "Sostituire la cassaforte attuale con il backup? Fai di nuovo clic per confermare. Servirà la password del backup.",
    pt: "Substituir o cofre atual pelo backup? Clique novamente para confirmar. Será necessária a senha do backup.",
  },

  // Entry detail
  "detail.pwOld": { fr: "Mot de passe à renouveler", en: "Password due for renewal", es: "Contraseña por renovar", de: "Passworterneuerung fällig", it: "Password da rinnovare", pt: "Senha precisa ser renovada" },
  "detail.select": { fr: "Sélectionnez une entrée", en: "Select an entry", es: "Selecciona una entrada", de: "Eintrag auswählen", it: "Seleziona una voce", pt: "Selecione uma entrada" },
  "detail.noName": { fr: "(sans nom)", en: "(no name)", es: "(sin nombre)", de: "(ohne Namen)", it: "(senza nome)", pt: "(sem nome)" },
  "detail.identifiant": { fr: "Identifiant", en: "Username", es: "Usuario", de: "Benutzername", it: "Nome utente", pt: "Usuário" },
  "detail.password": { fr: "Mot de passe", en: "Password", es: "Contraseña", de: "Passwort", it: "Password", pt: "Senha" },
  "detail.strength": { fr: "Robustesse", en: "Strength", es: "Fortaleza", de: "Stärke", it: "Robustezza", pt: "Força" },
  "detail.note": { fr: "Note", en: "Note", es: "Nota", de: "Notiz", it: "Nota", pt: "Nota" },
  "detail.lastChange": { fr: "Dernier changement : {v}", en: "Last change: {v}", es: "Último cambio: {v}", de: "Letzte Änderung: {v}", it: "Ultima modifica: {v}", pt: "Última alteração: {v}" },
  "detail.unknown": { fr: "inconnu", en: "unknown", es: "desconocido", de: "unbekannt", it: "sconosciuta", pt: "desconhecida" },
  "detail.checkLeaks": { fr: "Vérifier les fuites", en: "Check for leaks", es: "Comprobar filtraciones", de: "Auf Datenlecks prüfen", it: "Verifica violazioni", pt: "Verificar vazamentos" },
  "detail.replaceGen": { fr: "Remplacer par un généré", en: "Replace with a generated one", es: "Reemplazar por una generada", de: "Neues Passwort generieren", it: "Sostituisci con una generata", pt: "Substituir por uma gerada" },

  // Favourites
  "fav.title": { fr: "Favoris", en: "Favorites", es: "Favoritos", de: "Favoriten", it: "Preferiti", pt: "Favoritos" },

  // Groups
  "group.pin": { fr: "Épingler en favori", en: "Pin to favorites", es: "Fijar en favoritos", de: "An Favoriten anheften", it: "Fissa nei preferiti", pt: "Fixar nos favoritos" },
  "group.unpin": { fr: "Retirer des favoris", en: "Unpin from favorites", es: "Quitar de favoritos", de: "Aus Favoriten entfernen", it: "Rimuovi dai preferiti", pt: "Remover dos favoritos" },
  "group.none": { fr: "Aucun groupe", en: "No group", es: "Sin grupo", de: "Keine Gruppe", it: "Nessun gruppo", pt: "Sem grupo" },
  "group.newTitle": { fr: "Nouveau groupe", en: "New group", es: "Nuevo grupo", de: "Neue Gruppe", it: "Nuovo gruppo", pt: "Novo grupo" },
  "group.renameTitle": { fr: "Renommer le groupe", en: "Rename group", es: "Renombrar grupo", de: "Gruppe umbenennen", it: "Rinomina gruppo", pt: "Renomear grupo" },

  // Auto-lock delays
  "idle.30s": { fr: "30 secondes", en: "30 seconds", es: "30 segundos", de: "30 Sekunden", it: "30 secondi", pt: "30 segundos" },
  "idle.1m": { fr: "1 minute", en: "1 minute", es: "1 minuto", de: "1 Minute", it: "1 minuto", pt: "1 minuto" },
  "idle.5m": { fr: "5 minutes", en: "5 minutes", es: "5 minutos", de: "5 Minuten", it: "5 minuti", pt: "5 minutos" },
  "idle.15m": { fr: "15 minutes", en: "15 minutes", es: "15 minutos", de: "15 Minuten", it: "15 minuti", pt: "15 minutos" },
  "idle.never": { fr: "Jamais", en: "Never", es: "Nunca", de: "Nie", it: "Mai", pt: "Nunca" },

  // Authenticator create and unlock
  "totpCreate.title": { fr: "Créer le coffre Authenticator", en: "Create the Authenticator vault", es: "Crear la bóveda Authenticator", de: "Authenticator-Tresor erstellen", it: "Crea la cassaforte Authenticator", pt: "Criar o cofre Authenticator" },
  "totpCreate.hint": {
    fr: "Il stocke vos codes 2FA, à part de vos mots de passe. Choisissez un mot de passe maître différent de celui du coffre principal.",
    en: "It stores your 2FA codes, separately from your passwords. Choose a master password different from the main vault.",
    es: "Guarda tus códigos 2FA, separados de tus contraseñas. Elige una contraseña maestra distinta de la de la bóveda principal.",
    de: "Er speichert Ihre 2FA-Codes getrennt von Ihren Passwörtern. Wählen Sie ein anderes Master-Passwort als für den Haupttresor.",
    it: "Conserva i tuoi codici 2FA, separati dalle password. Scegli una password principale diversa da quella della cassaforte delle password.",
    pt: "Ele guarda seus códigos 2FA, separados das suas senhas. Escolha uma senha mestra diferente da do cofre principal.",
  },
  "totpCreate.button": { fr: "Créer le coffre 2FA", en: "Create 2FA vault", es: "Crear bóveda 2FA", de: "2FA-Tresor erstellen", it: "Crea cassaforte 2FA", pt: "Criar cofre 2FA" },
  "totpUnlock.title": { fr: "Coffre Authenticator verrouillé", en: "Authenticator vault locked", es: "Bóveda Authenticator bloqueada", de: "Authenticator-Tresor gesperrt", it: "Cassaforte Authenticator bloccata", pt: "Cofre Authenticator bloqueado" },

  // Generator
  "gen.length": { fr: "Long.", en: "Len.", es: "Long.", de: "Länge", it: "Lung.", pt: "Comp." },
  "gen.chars": { fr: "Caractères", en: "Characters", es: "Caracteres", de: "Zeichen", it: "Caratteri", pt: "Caracteres" },
  "gen.phrase": { fr: "Phrase", en: "Phrase", es: "Frase", de: "Wörter", it: "Frase", pt: "Frase" },
  "gen.words": { fr: "Mots", en: "Words", es: "Palabras", de: "Wörter", it: "Parole", pt: "Palavras" },
  "gen.separator": { fr: "Sép.", en: "Sep.", es: "Sep.", de: "Trennz.", it: "Sep.", pt: "Sep." },

  // Authenticator code dialog
  "totp.newTitle": { fr: "Nouveau code 2FA", en: "New 2FA code", es: "Nuevo código 2FA", de: "Neuer 2FA-Code", it: "Nuovo codice 2FA", pt: "Novo código 2FA" },
  "totp.note": {
    fr: "Collez la clé fournie par le site, ou le lien otpauth:// du QR code. Standard pris en charge : SHA-1, 6 chiffres, 30 s.",
    en: "Paste the key provided by the site, or the otpauth:// link from the QR code. Supported standard: SHA-1, 6 digits, 30 s.",
    es: "Pega la clave proporcionada por el sitio o el enlace otpauth:// del código QR. Estándar compatible: SHA-1, 6 dígitos, 30 s.",
    de: "Fügen Sie den von der Website bereitgestellten Schlüssel oder den otpauth://-Link des QR-Codes ein. Unterstützter Standard: SHA-1, 6 Ziffern, 30 s.",
    it: "Incolla la chiave fornita dal sito o il link otpauth:// del codice QR. Standard supportato: SHA-1, 6 cifre, 30 s.",
    pt: "Cole a chave fornecida pelo site ou o link otpauth:// do QR code. Padrão suportado: SHA-1, 6 dígitos, 30 s.",
  },

  "pwned.replacing": { fr: "Remplacement...", en: "Replacing...", es: "Reemplazando...", de: "Wird ersetzt...", it: "Sostituzione...", pt: "Substituindo..." },

  // Password change dialog
  "password.title": { fr: "Modifier le mot de passe maître", en: "Change master password", es: "Cambiar la contraseña maestra", de: "Master-Passwort ändern", it: "Modifica la password principale", pt: "Alterar senha mestra" },
  "password.titleTotp": { fr: "Modifier le mot de passe Authenticator", en: "Change Authenticator password", es: "Cambiar la contraseña de Authenticator", de: "Authenticator-Passwort ändern", it: "Modifica la password di Authenticator", pt: "Alterar senha do Authenticator" },

  // Entry editor
  "entry.typeLogin": { fr: "Identifiant", en: "Login", es: "Acceso", de: "Zugangsdaten", it: "Login", pt: "Login" },
  "entry.typeNote": { fr: "Note", en: "Note", es: "Nota", de: "Notiz", it: "Nota", pt: "Nota" },
  "entry.addField": { fr: "+ Champ personnalisé", en: "+ Custom field", es: "+ Campo personalizado", de: "+ Eigenes Feld", it: "+ Campo personalizzato", pt: "+ Campo personalizado" },
  "entry.fieldLabel": { fr: "Libellé", en: "Label", es: "Etiqueta", de: "Bezeichnung", it: "Etichetta", pt: "Rótulo" },
  "entry.fieldValue": { fr: "Valeur", en: "Value", es: "Valor", de: "Wert", it: "Valore", pt: "Valor" },
  "entry.fieldSecret": { fr: "Champ masqué", en: "Hidden field", es: "Campo oculto", de: "Verborgenes Feld", it: "Campo nascosto", pt: "Campo oculto" },
  "entry.newTitle": { fr: "Nouvelle entrée", en: "New entry", es: "Nueva entrada", de: "Neuer Eintrag", it: "Nuova voce", pt: "Nova entrada" },
  "entry.editTitle": { fr: "Modifier l'entrée", en: "Edit entry", es: "Editar entrada", de: "Eintrag bearbeiten", it: "Modifica voce", pt: "Editar entrada" },

  // Strength meter
  "strength.0": { fr: "Faible", en: "Weak", es: "Débil", de: "Schwach", it: "Debole", pt: "Fraca" },
  "strength.1": { fr: "Moyen", en: "Medium", es: "Media", de: "Mittel", it: "Media", pt: "Média" },
  "strength.2": { fr: "Fort", en: "Strong", es: "Fuerte", de: "Stark", it: "Forte", pt: "Forte" },
  "strength.3": { fr: "Excellent", en: "Excellent", es: "Excelente", de: "Ausgezeichnet", it: "Eccellente", pt: "Excelente" },

  // Relative times
  "time.now": { fr: "à l'instant", en: "just now", es: "ahora mismo", de: "gerade eben", it: "poco fa", pt: "agora mesmo" },
  "time.min": { fr: "il y a {n} min", en: "{n} min ago", es: "hace {n} min", de: "vor {n} Min.", it: "{n} min fa", pt: "há {n} min" },
  "time.hour": { fr: "il y a {n} h", en: "{n} h ago", es: "hace {n} h", de: "vor {n} Std.", it: "{n} h fa", pt: "há {n} h" },
  "time.day": { fr: "il y a {n} j", en: "{n} d ago", es: "hace {n} d", de: "vor {n} Tg.", it: "{n} g fa", pt: "há {n} d" },
  "time.month": { fr: "il y a {n} mois", en: "{n} mo ago", es: "hace {n} m", de: "vor {n} Mon.", it: "{n} mes. fa", pt: "há {n} m" },
  "time.yearOne": { fr: "il y a {n} an", en: "{n} year ago", es: "hace {n} año", de: "vor {n} Jahr", it: "{n} anno fa", pt: "há {n} ano" },
  "time.yearMany": { fr: "il y a {n} ans", en: "{n} years ago", es: "hace {n} años", de: "vor {n} Jahren", it: "{n} anni fa", pt: "há {n} anos" },

  // Breach check of one entry
  "leak.checking": { fr: "Vérification...", en: "Checking...", es: "Comprobando...", de: "Wird geprüft...", it: "Verifica in corso...", pt: "Verificando..." },
  "leak.none": { fr: "Aucune fuite connue", en: "No known leak", es: "Ninguna filtración conocida", de: "Kein bekanntes Datenleck", it: "Nessuna violazione nota", pt: "Nenhum vazamento conhecido" },
  "leak.seenOne": { fr: "Vu dans {n} fuite, mot de passe à changer", en: "Seen in {n} leak, change this password", es: "Encontrada en {n} filtración, cambia la contraseña", de: "In {n} Datenleck gefunden, Passwort ändern", it: "Trovata in {n} violazione, password da cambiare", pt: "Encontrada em {n} vazamento, troque a senha" },
  "leak.seenMany": { fr: "Vu dans {n} fuites, mot de passe à changer", en: "Seen in {n} leaks, change this password", es: "Encontrada en {n} filtraciones, cambia la contraseña", de: "In {n} Datenlecks gefunden, Passwort ändern", it: "Trovata in {n} violazioni, password da cambiare", pt: "Encontrada em {n} vazamentos, troque a senha" },

  // Form checks
  "val.min8": { fr: "Au moins 8 caractères.", en: "At least 8 characters.", es: "Al menos 8 caracteres.", de: "Mindestens 8 Zeichen.", it: "Almeno 8 caratteri.", pt: "Pelo menos 8 caracteres." },
  "val.mismatch": { fr: "Les deux saisies diffèrent.", en: "The two entries differ.", es: "Las contraseñas no coinciden.", de: "Die beiden Eingaben stimmen nicht überein.", it: "I valori inseriti non coincidono.", pt: "As senhas não coincidem." },
  "val.nameRequired": { fr: "Le nom est requis.", en: "Name is required.", es: "El nombre es obligatorio.", de: "Der Name ist erforderlich.", it: "Il nome è obbligatorio.", pt: "O nome é obrigatório." },
  "val.groupRequired": { fr: "Le nom du groupe est requis.", en: "Group name is required.", es: "El nombre del grupo es obligatorio.", de: "Der Gruppenname ist erforderlich.", it: "Il nome del gruppo è obbligatorio.", pt: "O nome do grupo é obrigatório." },
  "val.masterRequired": { fr: "Saisissez votre mot de passe maître.", en: "Enter your master password.", es: "Introduce tu contraseña maestra.", de: "Geben Sie Ihr Master-Passwort ein.", it: "Inserisci la tua password principale.", pt: "Digite sua senha mestra." },
  "val.secretRequired": { fr: "La clé secrète est requise.", en: "The secret key is required.", es: "La clave secreta es obligatoria.", de: "Der geheime Schlüssel ist erforderlich.", it: "La chiave segreta è obbligatoria.", pt: "A chave secreta é obrigatória." },
  "val.otpauthInvalid": { fr: "Lien otpauth invalide.", en: "Invalid otpauth link.", es: "Enlace otpauth no válido.", de: "Ungültiger otpauth-Link.", it: "Link otpauth non valido.", pt: "Link otpauth inválido." },

  // Busy labels
  "load.creating": { fr: "Création...", en: "Creating...", es: "Creando...", de: "Wird erstellt...", it: "Creazione...", pt: "Criando..." },
  "load.unlocking": { fr: "Déverrouillage...", en: "Unlocking...", es: "Desbloqueando...", de: "Wird entsperrt...", it: "Sblocco...", pt: "Desbloqueando..." },
  "load.reencrypting": { fr: "Re-chiffrement...", en: "Re-encrypting...", es: "Volviendo a cifrar...", de: "Wird neu verschlüsselt...", it: "Nuova cifratura...", pt: "Recriptografando..." },
  "load.generating": { fr: "Génération...", en: "Generating...", es: "Generando...", de: "Wird generiert...", it: "Generazione...", pt: "Gerando..." },
  "load.recovering": { fr: "Récupération...", en: "Recovering...", es: "Recuperando...", de: "Wird wiederhergestellt...", it: "Recupero...", pt: "Recuperando..." },

  // Backend error keys
  "e.alreadyExists": { fr: "Un coffre existe déjà", en: "A vault already exists", es: "Ya existe una bóveda", de: "Es existiert bereits ein Tresor", it: "Esiste già una cassaforte", pt: "Já existe um cofre" },
  "e.notFound": { fr: "Aucun coffre trouvé", en: "No vault found", es: "No se encontró ninguna bóveda", de: "Kein Tresor gefunden", it: "Nessuna cassaforte trovata", pt: "Nenhum cofre encontrado" },
  "e.locked": { fr: "Coffre verrouillé", en: "Vault locked", es: "Bóveda bloqueada", de: "Tresor gesperrt", it: "Cassaforte bloccata", pt: "Cofre bloqueado" },
  "e.wrongPassword": { fr: "Mot de passe incorrect", en: "Incorrect password", es: "Contraseña incorrecta", de: "Falsches Passwort", it: "Password errata", pt: "Senha incorreta" },
  "e.entryNotFound": { fr: "Entrée introuvable", en: "Entry not found", es: "Entrada no encontrada", de: "Eintrag nicht gefunden", it: "Voce non trovata", pt: "Entrada não encontrada" },
  "e.groupExists": { fr: "Ce groupe existe déjà", en: "This group already exists", es: "Este grupo ya existe", de: "Diese Gruppe existiert bereits", it: "Questo gruppo esiste già", pt: "Este grupo já existe" },
  "e.groupNameEmpty": { fr: "Le nom du groupe est requis", en: "Group name is required", es: "El nombre del grupo es obligatorio", de: "Der Gruppenname ist erforderlich", it: "Il nome del gruppo è obbligatorio", pt: "O nome do grupo é obrigatório" },
  "e.corrupt": { fr: "Coffre illisible ou corrompu", en: "Unreadable or corrupted vault", es: "Bóveda ilegible o dañada", de: "Tresor unlesbar oder beschädigt", it: "Cassaforte illeggibile o danneggiata", pt: "Cofre ilegível ou corrompido" },
  "e.internal": { fr: "Erreur interne", en: "Internal error", es: "Error interno", de: "Interner Fehler", it: "Errore interno", pt: "Erro interno" },
  "e.invalidSecret": { fr: "Clé secrète invalide (base32 attendu)", en: "Invalid secret key (base32 expected)", es: "Clave secreta no válida (se esperaba base32)", de: "Ungültiger geheimer Schlüssel (base32 erwartet)", it: "Chiave segreta non valida (formato base32 richiesto)", pt: "Chave secreta inválida (base32 esperado)" },
  "e.totpExists": { fr: "Un coffre 2FA existe déjà", en: "A 2FA vault already exists", es: "Ya existe una bóveda 2FA", de: "Es existiert bereits ein 2FA-Tresor", it: "Esiste già una cassaforte 2FA", pt: "Já existe um cofre 2FA" },
  "e.totpNotFound": { fr: "Aucun coffre 2FA", en: "No 2FA vault", es: "No hay ninguna bóveda 2FA", de: "Kein 2FA-Tresor", it: "Nessuna cassaforte 2FA", pt: "Nenhum cofre 2FA" },
  "e.totpLocked": { fr: "Coffre 2FA verrouillé", en: "2FA vault locked", es: "Bóveda 2FA bloqueada", de: "2FA-Tresor gesperrt", it: "Cassaforte 2FA bloccata", pt: "Cofre 2FA bloqueado" },
  "e.totpCorrupt": { fr: "Coffre 2FA illisible ou corrompu", en: "Unreadable or corrupted 2FA vault", es: "Bóveda 2FA ilegible o dañada", de: "2FA-Tresor unlesbar oder beschädigt", it: "Cassaforte 2FA illeggibile o danneggiata", pt: "Cofre 2FA ilegível ou corrompido" },
  "e.copyFailed": { fr: "Copie impossible", en: "Copy failed", es: "No se pudo copiar", de: "Kopieren fehlgeschlagen", it: "Copia non riuscita", pt: "Não foi possível copiar" },
  "e.hibpFailed": { fr: "Connexion à Have I Been Pwned impossible", en: "Could not reach Have I Been Pwned", es: "No se pudo conectar con Have I Been Pwned", de: "Verbindung zu Have I Been Pwned fehlgeschlagen", it: "Impossibile connettersi a Have I Been Pwned", pt: "Não foi possível conectar ao Have I Been Pwned" },
  "e.hibpUnreadable": { fr: "Réponse illisible", en: "Unreadable response", es: "Respuesta ilegible", de: "Unlesbare Antwort", it: "Risposta illeggibile", pt: "Resposta ilegível" },
  "e.genFailed": { fr: "Génération impossible", en: "Generation failed", es: "No se pudo generar", de: "Generierung fehlgeschlagen", it: "Generazione non riuscita", pt: "Não foi possível gerar" },
  "e.vaultAtLocation": { fr: "Un coffre existe déjà à cet emplacement", en: "A vault already exists at this location", es: "Ya existe una bóveda en esta ubicación", de: "An diesem Speicherort existiert bereits ein Tresor", it: "Esiste già una cassaforte in questa posizione", pt: "Já existe um cofre neste local" },
  "e.genCharset": { fr: "Choisissez au moins un type de caractère", en: "Choose at least one character type", es: "Elige al menos un tipo de carácter", de: "Wählen Sie mindestens eine Zeichenart", it: "Scegli almeno un tipo di carattere", pt: "Escolha pelo menos um tipo de caractere" },
  "e.genLength": { fr: "Longueur invalide", en: "Invalid length", es: "Longitud no válida", de: "Ungültige Länge", it: "Lunghezza non valida", pt: "Comprimento inválido" },
  "e.badBackup": { fr: "Fichier de sauvegarde invalide", en: "Invalid backup file", es: "Archivo de copia de seguridad no válido", de: "Ungültige Sicherungsdatei", it: "File di backup non valido", pt: "Arquivo de backup inválido" },
  "e.csvInvalid": { fr: "CSV illisible ou colonnes non reconnues", en: "Unreadable CSV or unrecognized columns", es: "CSV ilegible o columnas no reconocidas", de: "CSV unlesbar oder Spalten nicht erkannt", it: "CSV illeggibile o colonne non riconosciute", pt: "CSV ilegível ou colunas não reconhecidas" },
  "e.csvEmpty": { fr: "Aucune entrée trouvée dans le CSV", en: "No entries found in the CSV", es: "No se encontraron entradas en el CSV", de: "Keine Einträge in der CSV-Datei gefunden", it: "Nessuna voce trovata nel CSV", pt: "Nenhuma entrada encontrada no CSV" },
  "e.noRecovery": { fr: "Aucune clé de récupération configurée", en: "No recovery key set up", es: "No hay ninguna clave de recuperación configurada", de: "Kein Wiederherstellungsschlüssel eingerichtet", it: "Nessuna chiave di recupero configurata", pt: "Nenhuma chave de recuperação configurada" },
  "e.updateCheck": { fr: "Échec de la vérification des mises à jour.", en: "Update check failed.", es: "Error al buscar actualizaciones.", de: "Suche nach Updates fehlgeschlagen.", it: "Verifica degli aggiornamenti non riuscita.", pt: "Falha ao verificar atualizações." },
  "e.updateInstall": { fr: "Échec de l’installation de la mise à jour.", en: "Update installation failed.", es: "Error al instalar la actualización.", de: "Installation des Updates fehlgeschlagen.", it: "Installazione dell’aggiornamento non riuscita.", pt: "Falha ao instalar a atualização." },
  "e.updateNone": { fr: "Aucune mise à jour disponible.", en: "No update available.", es: "No hay actualizaciones disponibles.", de: "Kein Update verfügbar.", it: "Nessun aggiornamento disponibile.", pt: "Nenhuma atualização disponível." },

  // Recovery key
  "recovery.opt": { fr: "Générer une clé de récupération", en: "Generate a recovery key", es: "Generar una clave de recuperación", de: "Wiederherstellungsschlüssel generieren", it: "Genera una chiave di recupero", pt: "Gerar uma chave de recuperação" },
  "recovery.optHint": {
    fr: "Un code affiché une seule fois, à conserver hors de votre ordinateur. Il permet de récupérer le coffre si vous oubliez le mot de passe maître.",
    en: "A code shown only once, to keep off your computer. It lets you recover the vault if you forget the master password.",
    es: "Un código que se muestra una sola vez, para guardar fuera de tu ordenador. Permite recuperar la bóveda si olvidas la contraseña maestra.",
    de: "Ein Code, der nur einmal angezeigt wird. Bewahren Sie ihn getrennt von Ihrem Computer auf. Damit können Sie den Tresor wiederherstellen, wenn Sie das Master-Passwort vergessen haben.",
    it: "Un codice mostrato una sola volta, da conservare fuori dal computer. Permette di recuperare la cassaforte se dimentichi la password principale.",
    pt: "Um código exibido uma única vez, para guardar fora do seu computador. Ele permite recuperar o cofre se você esquecer a senha mestra.",
  },
  "recovery.title": { fr: "Votre clé de récupération", en: "Your recovery key", es: "Tu clave de recuperación", de: "Ihr Wiederherstellungsschlüssel", it: "La tua chiave di recupero", pt: "Sua chave de recuperação" },
  "recovery.warn": {
    fr: "Notez cette clé et conservez-la hors de votre ordinateur (sur papier, ou dans un gestionnaire externe). Elle ne sera plus jamais affichée et l'app ne l'enregistre nulle part. Sans elle, un mot de passe maître oublié rend le coffre irrécupérable.",
    en: "Write this key down and keep it off your computer (on paper, or in an external manager). It will never be shown again and the app stores it nowhere. Without it, a forgotten master password makes the vault unrecoverable.",
    es: "Anota esta clave y guárdala fuera de tu ordenador (en papel o en un gestor externo). No se volverá a mostrar y la app no la guarda en ningún sitio. Sin ella, si olvidas la contraseña maestra, la bóveda será irrecuperable.",
    de: "Notieren Sie diesen Schlüssel und bewahren Sie ihn getrennt von Ihrem Computer auf (auf Papier oder in einem externen Passwort-Manager). Er wird nie wieder angezeigt und die App speichert ihn nirgends. Ohne ihn ist der Tresor bei vergessenem Master-Passwort nicht wiederherstellbar.",
    it: "Annota questa chiave e conservala fuori dal computer (su carta o in un gestore esterno). Non verrà più mostrata e l’app non la salva da nessuna parte. Senza di essa, se dimentichi la password principale, la cassaforte sarà irrecuperabile.",
    pt: "Anote esta chave e guarde-a fora do seu computador (em papel ou em um gerenciador externo). Ela nunca mais será exibida e o app não a armazena em lugar nenhum. Sem ela, esquecer a senha mestra torna o cofre irrecuperável.",
  },
  "recovery.copy": { fr: "Copier", en: "Copy", es: "Copiar", de: "Kopieren", it: "Copia", pt: "Copiar" },
  "recovery.copied": { fr: "Copié", en: "Copied", es: "Copiado", de: "Kopiert", it: "Copiato", pt: "Copiado" },
  "recovery.done": { fr: "J'ai noté ma clé", en: "I saved my key", es: "He anotado mi clave", de: "Schlüssel notiert", it: "Ho annotato la chiave", pt: "Anotei minha chave" },
  "recovery.on": { fr: "Activée", en: "Enabled", es: "Activada", de: "Aktiviert", it: "Attivata", pt: "Ativada" },
  "recovery.off": { fr: "Désactivée", en: "Disabled", es: "Desactivada", de: "Deaktiviert", it: "Disattivata", pt: "Desativada" },
  "recovery.setup": { fr: "Configurer", en: "Set up", es: "Configurar", de: "Einrichten", it: "Configura", pt: "Configurar" },
  "recovery.disable": { fr: "Désactiver", en: "Disable", es: "Desactivar", de: "Deaktivieren", it: "Disattiva", pt: "Desativar" },
  "recovery.reset": { fr: "Réinitialiser", en: "Reset", es: "Restablecer", de: "Zurücksetzen", it: "Reimposta", pt: "Redefinir" },
  "recovery.renew": { fr: "Renouvellement", en: "Renewal", es: "Renovación", de: "Erneuerung", it: "Rinnovo", pt: "Renovação" },
  "recovery.never": { fr: "Jamais", en: "Never", es: "Nunca", de: "Nie", it: "Mai", pt: "Nunca" },
  "recovery.every1m": { fr: "Tous les mois", en: "Every month", es: "Cada mes", de: "Jeden Monat", it: "Ogni mese", pt: "Todo mês" },
  "recovery.every3m": { fr: "Tous les 3 mois", en: "Every 3 months", es: "Cada 3 meses", de: "Alle 3 Monate", it: "Ogni 3 mesi", pt: "A cada 3 meses" },
  "recovery.every6m": { fr: "Tous les 6 mois", en: "Every 6 months", es: "Cada 6 meses", de: "Alle 6 Monate", it: "Ogni 6 mesi", pt: "A cada 6 meses" },
  "recovery.every1y": { fr: "Tous les ans", en: "Every year", es: "Cada año", de: "Jedes Jahr", it: "Ogni anno", pt: "Todo ano" },

  // Recover-access dialog
  "recover.title": { fr: "Récupérer l'accès", en: "Recover access", es: "Recuperar el acceso", de: "Zugriff wiederherstellen", it: "Recupera l’accesso", pt: "Recuperar acesso" },
  "recover.titleTotp": { fr: "Récupérer l'accès Authenticator", en: "Recover Authenticator access", es: "Recuperar el acceso a Authenticator", de: "Authenticator-Zugriff wiederherstellen", it: "Recupera l’accesso ad Authenticator", pt: "Recuperar acesso ao Authenticator" },
  "recover.hint": {
    fr: "Saisissez votre clé de récupération, puis définissez un nouveau mot de passe maître.",
    en: "Enter your recovery key, then set a new master password.",
    es: "Introduce tu clave de recuperación y luego define una nueva contraseña maestra.",
    de: "Geben Sie Ihren Wiederherstellungsschlüssel ein und legen Sie dann ein neues Master-Passwort fest.",
    it: "Inserisci la tua chiave di recupero, poi imposta una nuova password principale.",
    pt: "Digite sua chave de recuperação e depois defina uma nova senha mestra.",
  },
  "recover.button": { fr: "Récupérer le coffre", en: "Recover vault", es: "Recuperar bóveda", de: "Tresor wiederherstellen", it: "Recupera cassaforte", pt: "Recuperar cofre" },

  // Tray menu
  "tray.show": { fr: "Ouvrir Orvane", en: "Open Orvane", es: "Abrir Orvane", de: "Orvane öffnen", it: "Apri Orvane", pt: "Abrir o Orvane" },
  "tray.quit": { fr: "Quitter", en: "Quit", es: "Salir", de: "Beenden", it: "Esci", pt: "Sair" },

  // Decoy notepad
  "decoy.appName": { fr: "Tavlin", en: "Tavlin", es: "Tavlin", de: "Tavlin", it: "Tavlin", pt: "Tavlin" },
  "decoy.placeholder": { fr: "Écrivez ici...", en: "Type here...", es: "Escribe aquí...", de: "Hier schreiben...", it: "Scrivi qui...", pt: "Escreva aqui..." },
  "decoy.trayShow": { fr: "Ouvrir", en: "Open", es: "Abrir", de: "Öffnen", it: "Apri", pt: "Abrir" },

  // Discreet mode
  "discreet.codePh": { fr: "Code secret de révélation", en: "Secret reveal code", es: "Código secreto para mostrar la bóveda", de: "Geheimer Anzeigecode", it: "Codice segreto per mostrare la cassaforte", pt: "Código secreto para revelar o cofre" },
  "discreet.save": { fr: "Enregistrer le code", en: "Save code", es: "Guardar código", de: "Code speichern", it: "Salva codice", pt: "Salvar código" },
  "discreet.active": { fr: "Mode discret actif. Retenez bien votre code.", en: "Discreet mode active. Remember your code.", es: "Modo discreto activado. Recuerda bien tu código.", de: "Diskreter Modus aktiv. Merken Sie sich Ihren Code gut.", it: "Modalità discreta attiva. Ricorda bene il tuo codice.", pt: "Modo discreto ativado. Memorize bem seu código." },
  "discreet.tooShort": { fr: "Choisissez un code d’au moins 3 caractères.", en: "Choose a code of at least 3 characters.", es: "Elige un código de al menos 3 caracteres.", de: "Wählen Sie einen Code mit mindestens 3 Zeichen.", it: "Scegli un codice di almeno 3 caratteri.", pt: "Escolha um código com pelo menos 3 caracteres." },

  // Updates
  "update.current": { fr: "Version actuelle {v}", en: "Current version {v}", es: "Versión actual {v}", de: "Aktuelle Version {v}", it: "Versione attuale {v}", pt: "Versão atual {v}" },
  "update.checkLabel": { fr: "Vérifier les mises à jour", en: "Check for updates", es: "Buscar actualizaciones", de: "Nach Updates suchen", it: "Verifica aggiornamenti", pt: "Verificar atualizações" },
  "update.check": { fr: "Vérifier maintenant", en: "Check now", es: "Buscar ahora", de: "Jetzt prüfen", it: "Verifica ora", pt: "Verificar agora" },
  "update.checking": { fr: "Vérification...", en: "Checking...", es: "Buscando...", de: "Wird geprüft...", it: "Verifica in corso...", pt: "Verificando..." },
  "update.upToDate": { fr: "Vous avez la dernière version.", en: "You have the latest version.", es: "Tienes la última versión.", de: "Sie haben die neueste Version.", it: "Hai l’ultima versione.", pt: "Você tem a versão mais recente." },
  "update.title": { fr: "Mise à jour disponible", en: "Update available", es: "Actualización disponible", de: "Update verfügbar", it: "Aggiornamento disponibile", pt: "Atualização disponível" },
  "update.available": { fr: "La version {v} est disponible.", en: "Version {v} is available.", es: "La versión {v} está disponible.", de: "Version {v} ist verfügbar.", it: "La versione {v} è disponibile.", pt: "A versão {v} está disponível." },
  "update.now": { fr: "Mettre à jour", en: "Update now", es: "Actualizar", de: "Aktualisieren", it: "Aggiorna", pt: "Atualizar" },
  "update.later": { fr: "Plus tard", en: "Later", es: "Más tarde", de: "Später", it: "Più tardi", pt: "Mais tarde" },
  "update.installing": { fr: "Téléchargement et installation...", en: "Downloading and installing...", es: "Descargando e instalando...", de: "Wird heruntergeladen und installiert...", it: "Download e installazione...", pt: "Baixando e instalando..." },

  // Recovery-key renewal reminder
  "rotate.title": { fr: "Renouveler la clé de récupération", en: "Renew your recovery key", es: "Renovar la clave de recuperación", de: "Wiederherstellungsschlüssel erneuern", it: "Rinnova la chiave di recupero", pt: "Renovar a chave de recuperação" },
  "rotate.hint": {
    fr: "Votre clé de récupération arrive à échéance. En générer une nouvelle invalide l'ancienne.",
    en: "Your recovery key is due for renewal. Generating a new one invalidates the old one.",
    es: "Tu clave de recuperación está a punto de caducar. Generar una nueva invalida la anterior.",
    de: "Ihr Wiederherstellungsschlüssel sollte erneuert werden. Ein neuer Schlüssel macht den alten ungültig.",
    it: "La tua chiave di recupero è in scadenza. Generarne una nuova invalida quella precedente.",
    pt: "Sua chave de recuperação está vencendo. Gerar uma nova invalida a anterior.",
  },
  "rotate.now": { fr: "Renouveler maintenant", en: "Renew now", es: "Renovar ahora", de: "Jetzt erneuern", it: "Rinnova ora", pt: "Renovar agora" },
  "rotate.later": { fr: "Plus tard", en: "Later", es: "Más tarde", de: "Später", it: "Più tardi", pt: "Mais tarde" },
};
