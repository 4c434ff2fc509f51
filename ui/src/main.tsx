import '@fontsource-variable/inter';
import 'bootstrap-icons/font/bootstrap-icons.css';
import './styles.css';
import { startRenderer } from '@/app/startup';
import { startTransport } from '@/native/transport';

// Pick the transport at once so that events the core held back while the page loaded flow in.
document.documentElement.dataset.transport = startTransport();
void startRenderer();
